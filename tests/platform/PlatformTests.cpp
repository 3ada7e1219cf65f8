#include "FileAttributes.h"
#include "ScratchFolder.h"
#include "UserFolders.h"
#include "WallClock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

using namespace vesperon::platform;

namespace
{
    // A home folder of our own for the duration of a test.
    struct TemporaryHome
    {
        TemporaryHome()
            : previous (std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : ""),
              home (vesperon::test::makeScratchFolder ("vesperon-home"))
        {
            ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        }

        ~TemporaryHome()
        {
            ::setenv ("HOME", previous.toRawUTF8(), 1);
            home.deleteRecursively();
        }

        const juce::String previous;
        const juce::File home;
    };
}

TEST (UserFolders, XdgUserDirsWhenTheyExistElseTheUsualFolders)
{
    TemporaryHome t;
    EXPECT_EQ (getUserMusicFolder().getFullPathName(), t.home.getChildFile ("Music").getFullPathName());
    EXPECT_EQ (getUserApplicationDataFolder().getFullPathName(), t.home.getChildFile (".config").getFullPathName());

    t.home.getChildFile (".config").createDirectory();
    t.home.getChildFile (".config/user-dirs.dirs")
        .replaceWithText ("# written by xdg-user-dirs-update\nXDG_MUSIC_DIR=\"$HOME/Tunes\"\nXDG_CONFIG_HOME=\"$HOME/conf\"\n");
    EXPECT_EQ (getUserMusicFolder().getFullPathName(), t.home.getChildFile ("Music").getFullPathName());   // named but missing: fallback

    t.home.getChildFile ("Tunes").createDirectory();
    t.home.getChildFile ("conf").createDirectory();
    EXPECT_EQ (getUserMusicFolder().getFullPathName(), t.home.getChildFile ("Tunes").getFullPathName());
    EXPECT_EQ (getUserApplicationDataFolder().getFullPathName(), t.home.getChildFile ("conf").getFullPathName());

    const auto elsewhere = t.home.getChildFile ("elsewhere");
    setUserFolderOverrides (elsewhere.getChildFile ("m"), {});
    EXPECT_EQ (getUserMusicFolder().getFullPathName(), elsewhere.getChildFile ("m").getFullPathName());
    EXPECT_EQ (getUserApplicationDataFolder().getFullPathName(), t.home.getChildFile ("conf").getFullPathName());
    setUserFolderOverrides ({}, {});
    EXPECT_EQ (getUserMusicFolder().getFullPathName(), t.home.getChildFile ("Tunes").getFullPathName());
}

TEST (FileAttributes, TellFilesFoldersAndSpecialFilesApart)
{
    TemporaryHome t;
    const auto file = t.home.getChildFile ("a.wav");
    file.replaceWithText ("x");
    const auto fifo = t.home.getChildFile ("x.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto link = t.home.getChildFile ("link.wav");
    ASSERT_TRUE (file.createSymbolicLink (link, true));

    const struct { juce::File f; bool exists, folder, regular; } cases[] {
        { file, true, false, true },
        { t.home, true, true, false },
        { fifo, true, false, false },
        { link, true, false, true },
        { t.home.getChildFile ("missing"), false, false, false },
        { juce::File(), false, false, false },
    };

    for (const auto& c : cases)
    {
        const auto a = getFileAttributes (c.f);
        EXPECT_EQ (a.exists, c.exists) << c.f.getFullPathName();
        EXPECT_EQ (a.isFolder, c.folder) << c.f.getFullPathName();
        EXPECT_EQ (a.isRegularFile, c.regular) << c.f.getFullPathName();
        EXPECT_EQ (isExistingRegularFile (c.f), c.regular);
    }
}

TEST (WallClock, FormatsTheLocalTimeAndCanBePinned)
{
    const auto realNow = juce::Time::currentTimeMillis();
    EXPECT_NEAR (static_cast<double> (wallClockMilliseconds()), static_cast<double> (realNow), 60000.0);

    const juce::String previousZone (std::getenv ("TZ") != nullptr ? std::getenv ("TZ") : "");
    ::setenv ("TZ", "UTC", 1);
    ::tzset();
    setWallClockOverride (1773500966123);
    EXPECT_EQ (wallClockMilliseconds(), 1773500966123);
    EXPECT_EQ (formatLocalTime ("%Y%m%d-%H%M%S"), "20260314-150926");

    ::setenv ("TZ", "Asia/Kolkata", 1);   // +05:30, no daylight saving
    ::tzset();
    EXPECT_EQ (formatLocalTime ("%Y%m%d-%H%M%S"), "20260314-203926");

    setWallClockOverride (std::nullopt);

    if (previousZone.isEmpty())
        ::unsetenv ("TZ");
    else
        ::setenv ("TZ", previousZone.toRawUTF8(), 1);

    ::tzset();
}
