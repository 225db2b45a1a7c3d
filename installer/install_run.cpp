#include "installer/install_run.hpp"

#include <aclapi.h>
#include <sddl.h>

#include <cwctype>
#include <optional>
#include <string>
#include <system_error>

#include <zlib.h>

#include "installer/resources.hpp"
#include "runtime/files.hpp"
#include "runtime/win/system.hpp"

namespace setup {

namespace fs = std::filesystem;

namespace {

bool equalsIgnoringCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) return false;
    }
    return true;
}

// A store is there when either of its files is, in any letter case. A folder we cannot list counts as
// holding one: better no blank store than a blank store over an author's chapters.
bool storePresent(const fs::path& dataFolder) {
    std::error_code ec;
    if (!fs::exists(dataFolder, ec)) return ec.value() != 0;
    fs::directory_iterator it(dataFolder, ec);
    if (ec) return true;
    for (const fs::directory_entry& entry : it) {
        const std::wstring name = entry.path().filename().wstring();
        if (equalsIgnoringCase(name, L"data.edb") || equalsIgnoringCase(name, L"data.edt")) return true;
    }
    return false;
}

std::optional<StepFailure> failure(DWORD code, const fs::path& path) {
    return StepFailure{classifyError(code, path), path, code};
}

// One level; an existing folder is fine, an existing file in its place is not.
std::optional<StepFailure> makeFolder(const fs::path& path) {
    if (CreateDirectoryW(path.c_str(), nullptr)) return std::nullopt;
    const DWORD code = GetLastError();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
        return StepFailure{StepError::NotAFolder, path, code};
    }
    return failure(code, path);
}

// The folder and every missing parent, from the root down.
std::optional<StepFailure> makeFolders(const fs::path& folder) {
    fs::path built = folder.root_path();
    if (!built.empty() && GetFileAttributesW(built.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return failure(GetLastError(), folder);
    }
    for (const fs::path& part : folder.relative_path()) {
        if (part.empty()) continue;
        built /= part;
        if (auto f = makeFolder(built)) return f;
    }
    return std::nullopt;
}

}  // namespace

StepError classifyError(DWORD code, const fs::path& path) {
    switch (code) {
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_PRIVILEGE_NOT_HELD: return StepError::AccessDenied;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return StepError::DiskFull;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE: return StepError::InUse;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_DIRECTORY:
        case ERROR_FILENAME_EXCED_RANGE: return StepError::BadName;
        default: break;
    }
    const fs::path root = path.root_path();
    if (root.empty() || GetDriveTypeW(root.c_str()) == DRIVE_NO_ROOT_DIR) return StepError::MissingDrive;
    if (code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_DRIVE || code == ERROR_NOT_READY ||
        code == ERROR_BAD_NET_NAME || code == ERROR_BAD_NETPATH)
        return GetFileAttributesW(root.c_str()) == INVALID_FILE_ATTRIBUTES ? StepError::MissingDrive : StepError::Other;
    return StepError::Other;
}

std::optional<std::string> gunzip(std::string_view packed) {
    z_stream z{};
    // 16 + the largest window: the gzip wrapper, whose CRC-32 and length zlib checks at the end.
    if (packed.empty() || inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
    std::string out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    int status = Z_OK;
    while (status == Z_OK) {
        const std::size_t had = out.size();
        out.resize(had + 256 * 1024);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + had);
        z.avail_out = 256 * 1024;
        status = inflate(&z, Z_NO_FLUSH);
        out.resize(out.size() - z.avail_out);
    }
    const bool whole = status == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    if (!whole) return std::nullopt;
    return out;
}

std::string_view builtInPayload(Payload what) {
    switch (what) {
        case Payload::Program: {
            // Unpacked once, when first asked for; a damaged one gives nothing, and the install says so.
            static const std::optional<std::string> program = gunzip(rt::resourceBytes(res::kPayloadProgram));
            return program ? std::string_view(*program) : std::string_view();
        }
        case Payload::StoreMain: return rt::resourceBytes(res::kPayloadStoreMain);
        case Payload::StoreCompanion: return rt::resourceBytes(res::kPayloadStoreCompanion);
        case Payload::ForumPage: return rt::resourceBytes(res::kPayloadForumPage);
        case Payload::OfflinePage: return rt::resourceBytes(res::kPayloadOfflinePage);
    }
    return {};
}

std::optional<StepFailure> writeInstallation(const fs::path& folder, const PayloadBytes& bytes) {
    // A running Penloom holds its executable and its store: nothing may be replaced under it.
    if (rt::programFolderInUse(folder)) return StepFailure{StepError::PenloomRunning, folder, 0};
    if (auto f = makeFolders(folder)) return f;
    const fs::path dataFolder = rt::programPath(folder, kDataFolder);
    if (auto f = makeFolder(dataFolder)) return f;
    const bool keepStore = storePresent(dataFolder);
    for (const PayloadFile& file : kPayloadFiles) {
        if (file.chapterStore && keepStore) continue;
        const fs::path target = rt::programPath(folder, file.literal);
        // Windows refuses to replace a read-only file; some file systems would not, and the author
        // who marked it so should hear of it rather than find it changed.
        const DWORD attributes = GetFileAttributesW(target.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
            return StepFailure{StepError::AccessDenied, target, ERROR_ACCESS_DENIED};
        }
        const std::string_view content = bytes(file.what);
        if (content.empty()) return StepFailure{StepError::Damaged, target, ERROR_RESOURCE_DATA_NOT_FOUND};
        // The old file stays whole until the new one is complete: a full disk leaves a working program.
        if (!rt::writeFileReplacing(target, content)) return failure(GetLastError(), target);
    }
    return std::nullopt;
}

PACL withUsersModify(PACL current) {
    BYTE sidBytes[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof sidBytes;
    if (!CreateWellKnownSid(WinBuiltinUsersSid, nullptr, sidBytes, &sidSize)) return nullptr;
    EXPLICIT_ACCESSW access{};
    access.grfAccessPermissions = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;
    access.grfAccessMode = GRANT_ACCESS;
    access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(sidBytes);
    PACL updated = nullptr;
    if (SetEntriesInAclW(1, &access, current, &updated) != ERROR_SUCCESS) return nullptr;
    return updated;
}

bool grantUsersModify(const fs::path& folder) {
    PACL current = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::wstring name = folder.wstring();
    if (GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &current,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    PACL updated = withUsersModify(current);
    // Setting the list on the folder passes the inherited entry on to what is already inside it.
    const bool ok = updated && SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                                     nullptr, updated, nullptr) == ERROR_SUCCESS;
    LocalFree(updated);
    LocalFree(descriptor);
    return ok;
}

}  // namespace setup
