// Network, shell and system functions, and the window show command.
#include <algorithm>

#include "app/dispatch/binding_table.h"
#include "library/desktop/net.h"
#include "library/strings/str_basics.h"

namespace kv::app {

using namespace args;

void wireNetFunctions(BindingTable& t) {
  t.add("NET_GetThisCompName", bind([] { return lib::Trim(lib::NET_GetThisCompName()); }));
  t.add("NET_GetUserName", bind([] { return lib::Trim(lib::NET_GetUserName()); }));
  t.add("NET_SetConnect", bindFn<&lib::NET_SetConnect>());
  t.add("NET_DisConnect", bindFn<&lib::NET_DisConnect>());
  t.add("NET_OpenDialogConnect", bindFn<&lib::NET_OpenDialogConnect>());
  t.add("NET_OpenDialogDisconnect", bindFn<&lib::NET_OpenDialogDisconnect>());
  t.add("NET_SendMSG", bindFn<&lib::NET_SendMSG>());
  t.add("NET_YesNetCard", bindFn<&lib::NET_YesNetCard>());
  t.add("NET_YesConnectToInternet", bindFn<&lib::NET_YesConnectToInternet>());
  // NrErr is read (it is declared) but not passed on: the download raises its errors.
  t.add("NET_DownloadFileFromInternet",
        bind([](std::uint8_t, const std::string& Url, const std::string& FileNameSave) {
          return lib::NET_DownloadFileFromInternet(Url, FileNameSave);
        }));
  // Scripts give no parameter text.
  t.add("DOC_OpenHTML",
        bind([](std::uint8_t NrErr, const std::string& NameDocHTML, std::uint16_t ShowCommand) {
          return lib::DOC_OpenHTML(NrErr, NameDocHTML, ShowCommand, {});
        }));
  t.add("DOC_Open", bindFn<&lib::DOC_Open>());
  t.add("EXE_Open", bindFn<&lib::EXE_Open>());

  // Scripts reach the Russian and the US layouts only.
  t.add("SYS_SetKeyboardLayout",
        bind([](int Mode) { return lib::SYS_SetKeyboardLayout(std::clamp(Mode, 0, 1)); }));
  t.add("SYS_BlockInputDevice", bind([](int Yes) { lib::SYS_BlockInputDevice(Yes > 0); }));
  t.add("SYS_LockWorkStation", bindFn<&lib::SYS_LockWorkStation>());
  t.add("SYS_Get_hWND_Window", bindFn<&lib::SYS_Get_hWND_Window>());
  t.add("SYS_ShowWindow", bindFn<&lib::SYS_ShowWindow>());
}

}  // namespace kv::app
