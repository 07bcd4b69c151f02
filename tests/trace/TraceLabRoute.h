// The lab's route to its far host as the trace rows must show it.
#pragma once

#include "netlab/NetLab.h"
#include "trace/ui/TraceRowModel.h"

#include <QAbstractItemModel>
#include <gtest/gtest.h>
#include <string>

// One row per router and one for the far host, HOP 1, 2, 3, each named by the lab's DNS
// (picture 4), with its time and "No error"; over IPv6 with suffix "_6", the hosts' IPv6 twins.
inline void expectRouteToFar(const QAbstractItemModel &rows, const std::string &suffix = {})
{
    const char *const hops[] = {"ROUTER1", "ROUTER2", "FAR"};
    ASSERT_EQ(rows.rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        const std::string key = hops[row];
        const auto text = [&rows, row](int column) {
            return rows.index(row, column).data().toString();
        };
        EXPECT_EQ(text(0), QString::number(row + 1));
        EXPECT_EQ(text(1), NetLab::value(("NAME_" + key).c_str()));
        EXPECT_EQ(text(2), NetLab::value((key + suffix).c_str()));
        bool number = false;
        EXPECT_GE(text(3).toInt(&number), 0);
        EXPECT_TRUE(number) << text(3).toStdString();
        EXPECT_EQ(text(4), QStringLiteral("No error"));
        EXPECT_EQ(rows.index(row, 0).data(TraceRowModel::ImageIndexRole).toInt(),
                  TraceRowModel::ImageNameFound);
    }
}
