#pragma once
// Names of the resources compiled into PLMsetup.exe (see plmsetup.rc.in).

namespace setup::res {

inline constexpr const wchar_t* kSetupIcon = L"SETUP_ICON";
inline constexpr const wchar_t* kSidePicture = L"SIDE_PICTURE";
inline constexpr const wchar_t* kProgressBackground = L"PROGRESS_BACKGROUND";

// The payload, each file written out unchanged; Penloom.exe is stored gzipped.
inline constexpr const wchar_t* kPayloadProgram = L"PAYLOAD_PENLOOM";
inline constexpr const wchar_t* kPayloadStoreMain = L"PAYLOAD_DATA_EDB";
inline constexpr const wchar_t* kPayloadStoreCompanion = L"PAYLOAD_DATA_EDT";
inline constexpr const wchar_t* kPayloadForumPage = L"PAYLOAD_FORUM_PAGE";
inline constexpr const wchar_t* kPayloadOfflinePage = L"PAYLOAD_OFFLINE_PAGE";

}  // namespace setup::res
