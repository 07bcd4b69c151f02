// The main window over a temporary program folder, with the desktop's opener replaced by a
// recorder.
#pragma once

#include "app/ShellOpener.h"
#include "app/TForm_Main.h"
#include "support/TestSupport.h"

#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <utility>

class MainWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        previousOpener = ShellOpener::setOpener([this](const QString &target) {
            std::lock_guard lock(mutex);
            opened.append(target);
            return openerCode.load();
        });
        form = std::make_unique<TForm_Main>(folder.path());
    }

    void TearDown() override
    {
        EXPECT_TRUE(TestSupport::waitForWorkers());
        form.reset();
        ShellOpener::setOpener(previousOpener);
    }

    // What the opener was handed, in the order it was handed.
    QStringList openedTargets()
    {
        std::lock_guard lock(mutex);
        return opened;
    }

    // The same, forgetting them.
    QStringList takeOpened()
    {
        std::lock_guard lock(mutex);
        return std::exchange(opened, {});
    }

    QTemporaryDir folder;
    std::unique_ptr<TForm_Main> form;
    // The result code the recorder answers with.
    std::atomic<int> openerCode{42};

private:
    ShellOpener::Opener previousOpener;
    std::mutex mutex;
    QStringList opened;
};
