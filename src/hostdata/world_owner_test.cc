#include "hostdata/world_owner.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "hostdata/host_files.h"
#include "hostdata/world_identity.h"
#include "hostdata/world_lock.h"
#include "platform/working_directory.h"
#include "world.h"
#include "world_fixture.h"

namespace tavik {
namespace {

using testing::CrLf;

// The test's own working directory is the world's; another one is played by
// a directory beside the game with a TAVIK.DAT of its own.
class WorldOwnerTest : public testing::HostFixture {
 protected:
  std::string Here() const { return CurrentDirectory(); }
  std::string Other() const { return world.Work("other"); }
  void MakeOther(std::string_view hostDir) const {
    std::filesystem::create_directory(Other());
    world.WriteWork("other/TAVIK.DAT", CrLf({"4", hostDir}));
  }
  void OwnedBy(const std::string& owner) const {
    world.WriteHost("tavikw.dat", CrLf({"world 0123456789abcdef", "owner " + owner}));
  }
  std::string Identity() const { return world.ReadHost("tavikw.dat"); }
};

TEST_F(WorldOwnerTest, TheFirstClaimGivesTheGameItsIdentityWithThisDirectoryAsOwner) {
  ASSERT_TRUE(ClaimWorld(session));
  const auto identity = ParseWorldIdentity(Identity());
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->owner, Here());
  EXPECT_TRUE(ClaimWorld(session));
  EXPECT_EQ(ParseWorldIdentity(Identity()), identity) << "made once";
  EXPECT_EQ(console.Transcript(), "");
}

// A live owner is a working directory that is there and whose TAVIK.DAT
// still names this game directory, whichever way it spells it.
TEST_F(WorldOwnerTest, AGameAnotherLiveWorkingDirectoryOwnsIsRefusedAndLeftAsItIs) {
  for (const std::string& named :
       {world.hostDir(), std::string("../host"), std::string("../host/")}) {
    SCOPED_TRACE(named);
    MakeOther(named);
    OwnedBy(Other());
    const std::string before = Identity();
    console = testing::ScriptedConsole(" ");
    EXPECT_FALSE(ClaimWorld(session));
    EXPECT_EQ(console.Transcript(),
              "\n\nThis KEZA directory belongs to the Tavik in " + Other() + "!\n");
    EXPECT_EQ(Identity(), before);
    EXPECT_EQ(OtherLiveOwner(session, Here()), Other());
  }
}

// A working directory that is gone, or that points at another game now,
// owns nothing: the game is taken over, its world kept.
TEST_F(WorldOwnerTest, AnOwnerGoneOrMovedOnHandsTheGameOver) {
  struct Case {
    const char* what;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"gone", [] {}},
      {"pointing at no game", [&] { MakeOther("NONE"); }},
      {"pointing at another game",
       [&] {
         std::filesystem::create_directory(world.Work("elsewhere"));
         world.WriteWork("elsewhere/keza.dat", "");
         MakeOther(world.Work("elsewhere/"));
       }},
      {"without its TAVIK.DAT", [&] { std::filesystem::create_directory(Other()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(Other());
    c.make();
    OwnedBy(Other());
    EXPECT_EQ(OtherLiveOwner(session, Here()), std::nullopt);
    EXPECT_TRUE(ClaimWorld(session));
    EXPECT_EQ(Identity(), CrLf({"world 0123456789abcdef", "owner " + Here()}));
  }
}

// Without its identity the round cannot tell its own datafiles, so a claim
// that cannot read or write the file stops the command with the file named.
TEST_F(WorldOwnerTest, AnIdentityThatCannotBeReadOrWrittenStopsTheCommand) {
  files.FailEvery("begin replacing", "tavikw.dat");
  console = testing::ScriptedConsole(" ");
  EXPECT_FALSE(EnterWorld(session, Interrupted::kFinishFirst));
  EXPECT_EQ(console.Transcript(), "\n\nError writing TAVIKW.DAT!\n");
  EXPECT_FALSE(std::filesystem::exists(world.Host("tavikw.dat")));
  files.FailEvery("", "");

  world.WriteHost("tavikw.dat", "damaged\r\n");
  console = testing::ScriptedConsole(" ");
  EXPECT_FALSE(EnterWorld(session, Interrupted::kFinishFirst));
  EXPECT_EQ(console.Transcript(), "\n\nError reading TAVIKW.DAT!\n");
  EXPECT_EQ(world.ReadHost("tavikw.dat"), "damaged\r\n");
}

// S and K change no game: they claim nothing.
TEST_F(WorldOwnerTest, CommandsThatLeaveTheGameClaimNothing) {
  EXPECT_TRUE(EnterWorld(session, Interrupted::kLeave));
  EXPECT_FALSE(std::filesystem::exists(world.Host("tavikw.dat")));
  EXPECT_TRUE(EnterWorld(session, Interrupted::kFinishFirst));
  EXPECT_TRUE(std::filesystem::exists(world.Host("tavikw.dat")));
}

}  // namespace
}  // namespace tavik
