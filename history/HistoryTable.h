// A table of another part of the program that lives in the history's file and is written by
// its writer, in the same transactions as the visits.
#pragma once

#include <QString>
#include <QStringList>

struct HistoryTable
{
    QString name;
    // Statements that make the table and its indexes when they are not there yet
    // ("CREATE TABLE IF NOT EXISTS events(at INTEGER NOT NULL, host INTEGER, text TEXT)").
    QStringList create;
    // Values of each row, in the table's column order.
    int columns = 0;
};
