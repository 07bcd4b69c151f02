// The main window's settings store: the twenty stored properties of its controls, its place
// on the screen, and the error box of a failed write.
#pragma once

#include "app/SettingsStore.h"

#include <QString>
#include <functional>
#include <memory>

class TForm_Main;

class MainWindowSettings
{
public:
    // The controls and the engines of form must exist; the store reads them at each call.
    explicit MainWindowSettings(TForm_Main &form);
    ~MainWindowSettings();

    // The stored properties in their order, bound to the controls of form.
    static std::vector<StoredProp> storedProps(TForm_Main &form);
    static WindowAccess windowAccess(TForm_Main &form);
    // Section "IPv6": PreferIPv6=True makes names with both kinds of address go to their IPv6
    // one in pings, DNS and the trace; LocalIPv6=True makes Local IP list the machine's IPv6
    // addresses after its IPv4 ones.
    static SettingsSection ipv6Section(TForm_Main &form);

    void RestoreSettings();
    // True when the file was written (or there was nothing to write); a failed write is
    // shown through the failure report, the first one of a run only.
    bool SaveSettings(SettingsStore::Moment moment = SettingsStore::Moment::Running);
    bool restored() const { return m_store.restored(); }
    // A section of its own in the same file, for a part of the program's settings.
    void addSection(SettingsSection section) { m_store.addSection(std::move(section)); }
    bool anyWriteSucceeded() const { return m_store.anyWriteSucceeded(); }

    // How a failed write is shown; the application's error box unless replaced (a test, or
    // the end of a session, where a box would hold up the end). Returns the previous one.
    using FailureReport = std::function<void(const QString &text)>;
    FailureReport setFailureReport(FailureReport report);

private:
    TForm_Main &m_form;
    SettingsStore m_store;
    FailureReport m_report;
    bool m_reported = false;
};
