/*
 * Tests the platform helpers: where the user's music and application data folders resolve, how
 * paths are classified, reading a regular file within a size bound, and the wall clock with its
 * pinned override. TemporaryHome points the process-wide HOME at a scratch folder so folder
 * lookups and test files land there, then puts HOME back and deletes the folder when it goes out
 * of scope. The clock test changes TZ the same way and restores it at its end.
 */
#include "BoundedFileRead.h"
#include "FileAttributes.h"
#include "ScratchFolder.h"
#include "UserFolders.h"
#include "WallClock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

using namespace vesperon::platform;

namespace
{
    // A home folder of our own for the duration of a test.
    struct TemporaryHome
    {
        // Reads the old HOME (empty if unset) in the initialiser, before the constructor body
        // replaces it.
        TemporaryHome()
            : previous (std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : ""),
              home (vesperon::test::makeScratchFolder ("vesperon-home"))
        {
            ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        }

        // Restores HOME first, then removes the scratch folder and everything created in it.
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
    // With no user-dirs.dirs file, the folders are HOME/Music and HOME/.config.
    TemporaryHome t;
    EXPECT_EQ (getUserMusicFolder().getFullPathName(), t.home.getChildFile ("Music").getFullPathName());
    EXPECT_EQ (getUserApplicationDataFolder().getFullPathName(), t.home.getChildFile (".config").getFullPathName());

    t.home.getChildFile (".config").createDirectory();
    // The $HOME entries name folders under the temporary home. The XDG_CONFIG_HOME line here also
    // steers the application data folder, as checked further down.
    t.home.getChildFile (".config/user-dirs.dirs")
        .replaceWithText ("# written by xdg-user-dirs-update\nXDG_MUSIC_DIR=\"$HOME/Tunes\"\nXDG_CONFIG_HOME=\"$HOME/conf\"\n");
    EXPECT_EQ (getUserMusicFolder().getFullPathName(), t.home.getChildFile ("Music").getFullPathName());   // named but missing: fallback

    // Once the named folders exist, the entries from user-dirs.dirs take effect.
    t.home.getChildFile ("Tunes").createDirectory();
    t.home.getChildFile ("conf").createDirectory();
    EXPECT_EQ (getUserMusicFolder().getFullPathName(), t.home.getChildFile ("Tunes").getFullPathName());
    EXPECT_EQ (getUserApplicationDataFolder().getFullPathName(), t.home.getChildFile ("conf").getFullPathName());

    const auto elsewhere = t.home.getChildFile ("elsewhere");
    // An empty File leaves application data unchanged. The music override is returned even though
    // that folder was never created.
    setUserFolderOverrides (elsewhere.getChildFile ("m"), {});
    EXPECT_EQ (getUserMusicFolder().getFullPathName(), elsewhere.getChildFile ("m").getFullPathName());
    EXPECT_EQ (getUserApplicationDataFolder().getFullPathName(), t.home.getChildFile ("conf").getFullPathName());
    // Clearing both overrides falls back to the user-dirs.dirs result again.
    setUserFolderOverrides ({}, {});
    EXPECT_EQ (getUserMusicFolder().getFullPathName(), t.home.getChildFile ("Tunes").getFullPathName());
}

TEST (FileAttributes, TellFilesFoldersAndSpecialFilesApart)
{
    TemporaryHome t;
    const auto file = t.home.getChildFile ("a.wav");
    file.replaceWithText ("x");
    const auto fifo = t.home.getChildFile ("x.wav");
    // The pipe gets a .wav name, so the file extension cannot be what decides the classification.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto link = t.home.getChildFile ("link.wav");
    ASSERT_TRUE (file.createSymbolicLink (link, true));

    // The link to a regular file counts as regular, so attributes follow symlinks. A default File
    // has no path and reports nothing.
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

TEST (BoundedFileRead, ReadsRegularFilesUpToTheBoundAndNothingElse)
{
    TemporaryHome t;
    const auto at = [&t] (const char* name) { return t.home.getChildFile (name); };
    at ("eight").replaceWithText ("12345678");
    at ("nine").replaceWithText ("123456789");
    at ("empty").create();
    ASSERT_EQ (::mkfifo (at ("fifo").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (at ("eight").createSymbolicLink (at ("link"), true));
    // A link whose target is a device must still be refused after the link is followed.
    ASSERT_EQ (::symlink ("/dev/zero", at ("zero").getFullPathName().toRawUTF8()), 0);

    const struct { const char* name; bool read; const char* content; } cases[] {
        { "eight", true, "12345678" },
        { "nine", false, "" },    // one byte beyond the bound
        { "empty", true, "" },
        { "link", true, "12345678" },
        { "fifo", false, "" },    // no writer: opening it to read would wait for one
        { "zero", false, "" },    // a device without end
        { "missing", false, "" },
    };

    for (const auto& c : cases)
    {
        // Starts with "stale" so each case also proves the buffer is replaced: failures leave it
        // empty.
        juce::MemoryBlock content ("stale", 5);
        // With a bound of 8, "eight" (8 bytes) is read and "nine" (9 bytes) is refused, so the
        // bound is inclusive.
        EXPECT_EQ (readBoundedRegularFile (at (c.name), 8, content), c.read) << c.name;
        EXPECT_EQ (content.toString(), c.content) << c.name;
    }

    juce::MemoryBlock content;
    EXPECT_FALSE (readBoundedRegularFile (t.home, 8, content)) << "a folder";
    EXPECT_FALSE (readBoundedRegularFile (juce::File(), 8, content));
}

TEST (WallClock, FormatsTheLocalTimeAndCanBePinned)
{
    const auto realNow = juce::Time::currentTimeMillis();
    // Without an override the clock tracks real time, within one minute here.
    EXPECT_NEAR (static_cast<double> (wallClockMilliseconds()), static_cast<double> (realNow), 60000.0);

    // tzset makes the C library re-read TZ after each change.
    const juce::String previousZone (std::getenv ("TZ") != nullptr ? std::getenv ("TZ") : "");
    ::setenv ("TZ", "UTC", 1);
    ::tzset();
    setWallClockOverride (1773500966123);
    EXPECT_EQ (wallClockMilliseconds(), 1773500966123);
    EXPECT_EQ (formatLocalTime ("%Y%m%d-%H%M%S"), "20260314-150926");

    ::setenv ("TZ", "Asia/Kolkata", 1);   // +05:30, no daylight saving
    ::tzset();
    // The same pinned instant is 5 h 30 min later here: 15:09:26 becomes 20:39:26.
    EXPECT_EQ (formatLocalTime ("%Y%m%d-%H%M%S"), "20260314-203926");

    // Unpins the clock, then restores TZ, unsetting it if it was absent before.
    setWallClockOverride (std::nullopt);

    if (previousZone.isEmpty())
        ::unsetenv ("TZ");
    else
        ::setenv ("TZ", previousZone.toRawUTF8(), 1);

    ::tzset();
}
