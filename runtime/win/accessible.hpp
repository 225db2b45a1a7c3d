#pragma once
// What screen readers and other programs learn about our controls: a name (and role) for controls that
// have no text to be named by, and the texts of list boxes whose Control keeps them.
#include <windows.h>

#include <string>
#include <vector>

namespace rt {

// From now on, Active Accessibility clients asking the control for OBJID_CLIENT hear this name and,
// unless role is 0, this role (ROLE_SYSTEM_*); all else comes from the system's standard object for the
// control. With ROLE_SYSTEM_PUSHBUTTON the default action is 按下 and carrying it out clicks the control
// (BM_CLICK, posted; refused while the control is disabled). A later call replaces name and role, also for
// clients that already hold the object. Clients holding it after the control's window is gone get
// RPC_E_DISCONNECTED.
void setAccessibleName(HWND control, std::wstring name, long role = 0);

// The list answers LB_GETTEXTLEN and LB_GETTEXT from these texts (LB_ERR for an index outside them) and
// says it has strings (LBS_HASSTRINGS in its window style, for readers in other processes), so the item
// texts of an owner-data list can be read from outside. The vector must outlive the list's window;
// nullptr stops the answers.
void answerListTexts(HWND list, const std::vector<std::wstring>* texts);

}  // namespace rt
