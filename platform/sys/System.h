#pragma once
// What the program asks of the system it runs on: the computer and user names,
// administrator rights, and whether automation servers run.

#include <QString>

#include <functional>

// The host name without domain, upper case, at most 15 characters.
QString GetComputerNameText();
// The login name of the user running the program; throws std::system_error when the
// system cannot tell it.
QString GetUserNameText();
// GetUserNameText(), or empty when the system cannot tell it.
QString UserNameOrEmpty() noexcept;
// uid 0, or a member of the group sudo, adm or wheel.
bool IsUserAdmin();
// Always false: there is no 32-bit emulation layer to detect here.
bool RunningUnderWow64();

// Whether an automation server of the ProgID runs. The CAD automation layer answers
// this once it is wired in (SetOleServerProbe); until then the answer is false.
bool IsOleServerRunning(const QString &progId);
bool IsWordRunning();
void SetOleServerProbe(std::function<bool(const QString &progId)> probe);
