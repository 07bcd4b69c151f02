// The history of a run, assembled: the store with its writer, the recorder that follows the
// host list, and the reader for the graph and the export.
#pragma once

#include "history/HistoryReader.h"
#include "history/HistoryRecorder.h"
#include "history/HistorySettings.h"
#include "history/HistoryStore.h"

#include <QObject>
#include <QString>

class HostList;

// Window thread only (see the parts' own contracts for their threads).
class History : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *FileName = "Vexmar-history.db";

    explicit History(HostList &hosts, QObject *parent = nullptr);
    History(HostList &hosts, HistoryStore::Options options, QObject *parent = nullptr);
    ~History() override;

    HostList &hosts() const { return m_hosts; }
    HistoryStore &store() { return m_store; }
    HistoryRecorder &recorder() { return m_recorder; }
    HistoryReader &reader() { return m_reader; }

    // The file, for the store and the reader.
    void setPath(const QString &path);
    // What the settings say of the history itself: whether visits are kept, and the file's
    // size limit (the window's pane, and vexmar-cli from a settings file).
    void applySettings(const HistorySettings &settings);
    QString path() const { return m_store.path(); }

    // Where the file lies: beside the settings file when that one is the program's own
    // (portable), else in the user's data folder ($XDG_DATA_HOME/vexmar/); empty when there is
    // none.
    static QString pathFor(const QString &settingsFile, bool portable);
    static QString userDataDir();

private:
    HostList &m_hosts;
    // The reader last: destroyed first, so that its thread ends before the store's writer.
    HistoryStore m_store;
    HistoryRecorder m_recorder;
    HistoryReader m_reader;
};
