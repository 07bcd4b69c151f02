// Handing a file, a share or a web address to the desktop, which opens it with the user's
// program for it.
#pragma once

#include <QString>
#include <functional>

// Asks the desktop to open target and waits for its answer. Gives a result code in which a
// value above 32 means the request was taken: 42 done, 2 not found or the opener could
// not be started, 31 nothing here opens this kind of target. Safe on any thread.
int OpenThroughShell(const QString &target);

// Runs OpenThroughShell on a worker thread of its own, so the window stays live while the
// desktop answers; the result is not looked at.
void OpenThroughShellInBackground(const QString &target);
// The same, and when the desktop did not take the request (a result code of 32 or less: no
// program opens it, or no opener at all) failed runs on the window thread with the code; it
// is dropped when the program is ending meanwhile.
void OpenThroughShellInBackground(const QString &target, std::function<void(int code)> failed);

namespace ShellOpener {
using Opener = std::function<int(const QString &target)>;

// Replaces what OpenThroughShell runs (tests never reach the desktop); an empty opener
// restores the desktop's. Returns the previous one.
Opener setOpener(Opener opener);

// What the opener is handed: "\\host" (a share, as lists write it) becomes "smb://host".
QString desktopTarget(const QString &target);
// The result code for the opener's exit status; started false when it could not be run.
int resultCode(bool started, int exitStatus);
// Runs program with target as its one argument, no shell in between, and waits.
int run(const QString &program, const QString &target);
} // namespace ShellOpener
