/*
 * Gives a window control an accessible name, a role and, for push buttons, a default action of its
 * own, and lets other processes read a list's item texts. setAccessibleName wraps the system's
 * standard object for the control in a NamedAccessible. It installs a subclass that hands the
 * object out for WM_GETOBJECT, and a window property through which later calls find it again to
 * rename it. WM_NCDESTROY removes both and cuts the object off. answerListTexts installs a second
 * subclass that answers LB_GETTEXT and LB_GETTEXTLEN from a vector the caller owns.
 */
#include "runtime/win/accessible.hpp"

#include <commctrl.h>
#include <oleacc.h>

#include <cstring>
#include <utility>

#include "runtime/win/handle.hpp"

namespace rt {

namespace {

// The two subclasses have separate ids, so both can sit on one window without replacing each
// other.
constexpr UINT_PTR kNameSubclass = 3;
constexpr UINT_PTR kListTextSubclass = 4;
// The control's NamedAccessible, for a later call to find: MinGW's comctl32 library lacks GetWindowSubclass.
constexpr wchar_t kNamedProperty[] = L"PenloomAccessibleName";

// CHILDID_SELF addresses the control itself; every other child id is forwarded unchanged.
bool isSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// The system's object for the control, with our name and role in front of it. Owned by the control's
// subclass (one reference) and by whoever asked for it; the window's end cuts it off from the control.
class NamedAccessible final : public IAccessible, public IOleWindow, public IEnumVARIANT {
public:
    // refs_ starts at 1, the subclass's reference; if the standard object does not offer
    // IEnumVARIANT, enumerates_ stays false.
    NamedAccessible(HWND control, ComPtr<IAccessible> standard, std::wstring name, long role)
        : control_(control), standard_(std::move(standard)), name_(std::move(name)), role_(role) {
        // Children are listed through IEnumVARIANT only where the standard object lists them so.
        enumerates_ = SUCCEEDED(standard_->QueryInterface(IID_IEnumVARIANT, children_.putVoid()));
    }

    // No event is raised here; clients see the new name and role the next time they ask.
    void rename(std::wstring name, long role) {
        name_ = std::move(name);
        role_ = role;
    }

    // After this every forwarding method returns RPC_E_DISCONNECTED, since each tests standard_ or
    // children_ first; the object itself lives on while clients still hold references.
    void windowGone() {
        control_ = nullptr;
        standard_.reset();
        children_.reset();
        // Clients in other processes learn at once, instead of holding a stub of a dead control.
        (void)CoDisconnectObject(static_cast<IAccessible*>(this), 0);
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // IUnknown and IDispatch both map to the IAccessible base, so queries for either give the
        // same pointer, as COM identity requires.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAccessible) *out = static_cast<IAccessible*>(this);
        else if (iid == IID_IOleWindow) *out = static_cast<IOleWindow*>(this);
        else if (iid == IID_IEnumVARIANT && enumerates_) *out = static_cast<IEnumVARIANT*>(this);
        else return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&refs_);
        // The destructor is private, so this is the only place the object is destroyed.
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    // IDispatch, for script clients: through the system's type library, so they hear our name too.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        // Reports one type info only when the system's library loads.
        ComPtr<ITypeInfo> info;
        *count = SUCCEEDED(typeInfo(info.put())) ? 1 : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        return index == 0 ? typeInfo(out) : DISP_E_BADINDEX;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        ComPtr<ITypeInfo> info;
        const HRESULT hr = typeInfo(info.put());
        return FAILED(hr) ? hr : DispGetIDsOfNames(info.get(), names, count, ids);
    }
    // DispInvoke calls through this object's own IAccessible table, so script clients reach these
    // overrides and not the standard object.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* exception, UINT* badArgument) override {
        ComPtr<ITypeInfo> info;
        const HRESULT hr = typeInfo(info.put());
        return FAILED(hr) ? hr
                          : DispInvoke(static_cast<IAccessible*>(this), info.get(), id, flags, params, result,
                                       exception, badArgument);
    }

    // IAccessible: our name, role and default action for the control itself; the rest as the system has it.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!standard_) return RPC_E_DISCONNECTED;
        if (!isSelf(child)) return standard_->get_accName(child, out);
        *out = SysAllocStringLen(name_.data(), static_cast<UINT>(name_.size()));
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* out) override {
        if (!out) return E_POINTER;
        VariantInit(out);
        if (!standard_) return RPC_E_DISCONNECTED;
        // A role of 0 keeps the system's role.
        if (!isSelf(child) || role_ == 0) return standard_->get_accRole(child, out);
        out->vt = VT_I4;
        out->lVal = role_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!standard_) return RPC_E_DISCONNECTED;
        // Only push buttons get a default action of their own; other roles forward to the
        // system's.
        if (!isSelf(child) || !pushButton()) return standard_->get_accDefaultAction(child, out);
        *out = SysAllocString(L"按下");
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        if (!standard_) return RPC_E_DISCONNECTED;
        if (!isSelf(child) || !pushButton()) return standard_->accDoDefaultAction(child);
        // A disabled button refuses the action.
        if (!IsWindowEnabled(control_)) return E_FAIL;
        // Posted: the click may open a modal box (the colour dialog), and the client's call must return.
        return PostMessageW(control_, BM_CLICK, 0, 0) ? S_OK : E_FAIL;
    }

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        return standard_ ? standard_->get_accParent(out) : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* out) override {
        if (!out) return E_POINTER;
        *out = 0;
        return standard_ ? standard_->get_accChildCount(out) : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        return standard_ ? standard_->get_accChild(child, out) : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* out) override { return text(&IAccessible::get_accValue, child, out); }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* out) override {
        return text(&IAccessible::get_accDescription, child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* out) override { return text(&IAccessible::get_accHelp, child, out); }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* out) override {
        return text(&IAccessible::get_accKeyboardShortcut, child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* out) override {
        if (!out) return E_POINTER;
        VariantInit(out);
        return standard_ ? standard_->get_accState(child, out) : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
        if (!file || !topic) return E_POINTER;
        *file = nullptr;
        *topic = 0;
        return standard_ ? standard_->get_accHelpTopic(file, child, topic) : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* out) override { return where(&IAccessible::get_accFocus, out); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* out) override { return where(&IAccessible::get_accSelection, out); }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
        return standard_ ? standard_->accSelect(flags, child) : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override {
        if (!left || !top || !width || !height) return E_POINTER;
        *left = *top = *width = *height = 0;
        return standard_ ? standard_->accLocation(left, top, width, height, child) : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* out) override {
        if (!out) return E_POINTER;
        VariantInit(out);
        return standard_ ? standard_->accNavigate(direction, start, out) : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* out) override {
        if (!out) return E_POINTER;
        VariantInit(out);
        return standard_ ? standard_->accHitTest(x, y, out) : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
        return standard_ ? standard_->put_accName(child, name) : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return standard_ ? standard_->put_accValue(child, value) : RPC_E_DISCONNECTED;
    }

    // IOleWindow: how clients (WindowFromAccessibleObject) learn which window this is.
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override {
        if (!out) return E_POINTER;
        *out = control_;
        return control_ ? S_OK : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IEnumVARIANT: the standard object's children.
    HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* out, ULONG* fetched) override {
        // fetched is zeroed first, so it reads 0 even when the object is disconnected.
        if (fetched) *fetched = 0;
        return children_ ? children_->Next(count, out, fetched) : RPC_E_DISCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override { return children_ ? children_->Skip(count) : RPC_E_DISCONNECTED; }
    HRESULT STDMETHODCALLTYPE Reset() override { return children_ ? children_->Reset() : RPC_E_DISCONNECTED; }
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        return children_ ? children_->Clone(out) : RPC_E_DISCONNECTED;
    }

private:
    ~NamedAccessible() = default;

    [[nodiscard]] bool pushButton() const { return role_ == ROLE_SYSTEM_PUSHBUTTON; }

    // Forwards any of the string getters through a member pointer, with the same null and
    // disconnection checks.
    HRESULT text(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*), VARIANT child, BSTR* out) {
        if (!out) return E_POINTER;
        *out = nullptr;
        return standard_ ? (standard_.get()->*get)(child, out) : RPC_E_DISCONNECTED;
    }
    HRESULT where(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT*), VARIANT* out) {
        if (!out) return E_POINTER;
        VariantInit(out);
        return standard_ ? (standard_.get()->*get)(out) : RPC_E_DISCONNECTED;
    }

    // Loads the registered Accessibility type library, version 1.1, on every call; nothing is
    // cached.
    static HRESULT typeInfo(ITypeInfo** out) {
        ComPtr<ITypeLib> library;
        const HRESULT hr = LoadRegTypeLib(LIBID_Accessibility, 1, 1, LOCALE_NEUTRAL, library.put());
        return FAILED(hr) ? hr : library->GetTypeInfoOfGuid(IID_IAccessible, out);
    }

    // The subclass's reference, taken over from construction.
    LONG refs_ = 1;
    // Null once the window is gone; GetWindow then reports disconnection.
    HWND control_;
    ComPtr<IAccessible> standard_;
    ComPtr<IEnumVARIANT> children_;
    // Fixed at construction: whether QueryInterface offers IEnumVARIANT.
    bool enumerates_ = false;
    std::wstring name_;
    // 0 means the system's own role is reported.
    long role_;
};

LRESULT CALLBACK nameSubclass(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR ref) {
    auto* named = reinterpret_cast<NamedAccessible*>(ref);
    // The object id is a DWORD; a 64-bit lParam may carry it sign-extended or not.
    if (msg == WM_GETOBJECT && static_cast<DWORD>(lp) == static_cast<DWORD>(OBJID_CLIENT)) {
        // LresultFromObject takes its own reference for the client, so the subclass keeps its
        // reference.
        return LresultFromObject(IID_IAccessible, wp, static_cast<IAccessible*>(named));
    }
    if (msg == WM_NCDESTROY) {
        // The subclass and the property go first so no later message reaches the object; then it
        // is cut off and the subclass's reference is released, which deletes it unless a client
        // still holds one.
        RemoveWindowSubclass(h, nameSubclass, id);
        RemovePropW(h, kNamedProperty);
        named->windowGone();
        named->Release();
    }
    return DefSubclassProc(h, msg, wp, lp);
}

LRESULT CALLBACK listTextSubclass(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR ref) {
    // The vector belongs to the caller, who must keep it alive while the subclass is installed; it
    // is read at each message.
    const auto& texts = *reinterpret_cast<const std::vector<std::wstring>*>(ref);
    switch (msg) {
        case LB_GETTEXTLEN:
        case LB_GETTEXT: {
            // An index past the vector's end gives LB_ERR, whatever the list itself holds.
            if (wp >= texts.size()) return LB_ERR;
            const std::wstring& text = texts[wp];
            if (msg == LB_GETTEXT) {
                if (!lp) return LB_ERR;
                // Copies the whole text with its terminator, so the caller's buffer must hold
                // LB_GETTEXTLEN + 1 characters.
                std::memcpy(reinterpret_cast<wchar_t*>(lp), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
            }
            // Both messages return the length without the terminator.
            return static_cast<LRESULT>(text.size());
        }
        // Only the subclass is removed; the vector is not touched.
        case WM_NCDESTROY: RemoveWindowSubclass(h, listTextSubclass, id); break;
        default: break;
    }
    return DefSubclassProc(h, msg, wp, lp);
}

}  // namespace

void setAccessibleName(HWND control, std::wstring name, long role) {
    if (!IsWindow(control)) return;
    // A control named before keeps its object and subclass; only the name and role change.
    if (auto* named = static_cast<NamedAccessible*>(GetPropW(control, kNamedProperty))) {
        named->rename(std::move(name), role);
        return;
    }
    ComPtr<IAccessible> standard;
    // Without the standard object there is nothing to wrap, and the control stays unnamed.
    if (FAILED(CreateStdAccessibleObject(control, OBJID_CLIENT, IID_IAccessible, standard.putVoid())) || !standard) return;
    auto* named = new NamedAccessible(control, std::move(standard), std::move(name), role);
    // If subclassing fails, the only reference is released, which deletes the object.
    if (!SetWindowSubclass(control, nameSubclass, kNameSubclass, reinterpret_cast<DWORD_PTR>(named))) {
        named->Release();
        return;
    }
    // The property is set only after subclassing succeeds, so later calls find only an installed
    // object.
    SetPropW(control, kNamedProperty, named);
}

void answerListTexts(HWND list, const std::vector<std::wstring>* texts) {
    if (!IsWindow(list)) return;
    const LONG_PTR style = GetWindowLongPtrW(list, GWL_STYLE);
    // A null pointer uninstalls; on an owner-data list the LBS_HASSTRINGS style added below is
    // taken off again.
    if (!texts) {
        RemoveWindowSubclass(list, listTextSubclass, kListTextSubclass);
        if (style & LBS_NODATA) SetWindowLongPtrW(list, GWL_STYLE, style & ~static_cast<LONG_PTR>(LBS_HASSTRINGS));
        return;
    }
    // If subclassing fails, the style is left as it was.
    if (!SetWindowSubclass(list, listTextSubclass, kListTextSubclass, reinterpret_cast<DWORD_PTR>(texts))) return;
    // Without this style another process's LB_GETTEXT brings back only a pointer's worth of bytes of an
    // owner-drawn list's item (seen under Wine: 4 characters). The list read its styles at its creation and
    // goes on counting and drawing as an owner-data list.
    SetWindowLongPtrW(list, GWL_STYLE, style | LBS_HASSTRINGS);
}

}  // namespace rt
