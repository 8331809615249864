/*
 * Checks the reminders that are scheduled when the player leaves the game and withdrawn when the
 * player returns. Focus changes sent through the engine drive NotificationManager, which passes
 * its reminders to the platform's notification manager, whose list the tests inspect. The local
 * clock is replaced by the fixture's now, so delivery times are exact. A test has to call Create
 * before it uses platform or reminders, which are null until then.
 */
#include "services/notification_manager.h"

#include "sdk/android/java_bridge.h"
#include "sdk/notifications/notifications_cli.h"
#include "support/studio_test_env.h"

namespace zarn {
namespace {

struct NotificationManagerTest : test::StudioTest {
  sdk::LocalDateTime now{2026, 5, 4, 15, 0, 0};
  sdk::LocalNotificationsManager* platform = nullptr;
  NotificationManager* reminders = nullptr;

  NotificationManagerTest() {
    // The clock reads now on each call, so a test moves time by assigning to the member.
    sdk::LocalClock::SetNowForTests([this] { return now; });
  }
  // Back to 33, the default of Create, because one test lowers the level to 25.
  ~NotificationManagerTest() override { sdk::JavaBridge::SetApiLevel(33); }

  // With start false no frame has run yet, so a test can still change the templates or send a
  // focus change ahead of the component's start.
  void Create(int apiLevel = 33, bool start = true) {
    sdk::JavaBridge::SetApiLevel(apiLevel);
    Node* n = NewNode("Notifications");
    platform = n->AddComponent<sdk::LocalNotificationsManager>();
    reminders = n->AddComponent<NotificationManager>();
    reminders->manager = platform;
    if (start) Frames(1);
  }
  // The result points into the platform's list, so look it up again after anything that may change
  // that list.
  const sdk::PendingNotification* ById(int id) const {
    for (const auto& p : platform->Notifications())
      if (p.notification.id == id) return &p;
    return nullptr;
  }
};

TEST_F(NotificationManagerTest, DeliveryTimesAvoidTheNight) {
  struct Case {
    sdk::LocalDateTime left;
    sdk::LocalDateTime first;  // the reminder one day later
  };
  // A time from 23:00 on moves to 9:00 the next morning, and one before 9:00 moves to 9:00 the
  // same day. Leaving on 4 May at 23:30 gives 5 May 23:30 and so 6 May 9:00, while 22:59:59 stays
  // as it is. The last two cases cross the year's end and reach a leap day.
  const Case cases[] = {
      {{2026, 5, 4, 23, 30, 0}, {2026, 5, 6, 9, 0, 0}},     {{2026, 5, 4, 7, 15, 0}, {2026, 5, 5, 9, 0, 0}},
      {{2026, 5, 4, 15, 0, 0}, {2026, 5, 5, 15, 0, 0}},     {{2026, 5, 4, 8, 59, 0}, {2026, 5, 5, 9, 0, 0}},
      {{2026, 5, 4, 22, 59, 59}, {2026, 5, 5, 22, 59, 59}}, {{2026, 12, 31, 23, 0, 0}, {2027, 1, 2, 9, 0, 0}},
      {{2028, 2, 28, 12, 0, 0}, {2028, 2, 29, 12, 0, 0}},
  };
  for (const auto& c : cases) {
    now = c.left;
    EXPECT_EQ(NotificationManager::CalculateDateAfterDay(1).ToText(), c.first.ToText()) << c.left.ToText();
  }
}

TEST_F(NotificationManagerTest, LeavingSchedulesSixRemindersAndComingBackRemovesThem) {
  Create();
  engine->SendApplicationFocus(false);
  ASSERT_EQ(platform->Notifications().size(), 6u);
  const int days[] = {1, 3, 7, 14, 28, 35};
  for (int d : days) {
    // The id is 1000 plus the number of days, which is why leaving twice replaces the reminders
    // instead of doubling them.
    const auto* p = ById(1000 + d);
    ASSERT_NE(p, nullptr) << d;
    EXPECT_EQ(p->notification.group, "reminder_channel");
    EXPECT_EQ(p->notification.smallIcon, "iconsmall");
    EXPECT_EQ(p->notification.largeIcon, "iconlarge");
    EXPECT_FALSE(p->notification.badgeNumber.has_value());
    // The fixture's 15:00 is outside the night hours, so the plain sum of days is the expected
    // time.
    EXPECT_EQ(p->notification.deliveryTime.ToText(), now.AddDays(d).ToText());
    EXPECT_EQ(p->state, sdk::NotificationState::Scheduled);
  }
  EXPECT_EQ(ById(1001)->notification.body, "Need a Break? Collect some cubes \xF0\x9F\x91\x8B");
  EXPECT_EQ(ById(1035)->notification.title, "Long time no see!");
  ASSERT_EQ(platform->Channels().size(), 1u);
  EXPECT_EQ(platform->Channels()[0].name, "Reminder Channel");
  EXPECT_FALSE(platform->Channels()[0].sound);

  engine->SendApplicationFocus(false);  // leaving again replaces, by id
  EXPECT_EQ(platform->Notifications().size(), 6u);

  // Two days on, the one-day reminder is past its time and gets dismissed, while the three-day one
  // is still to come and gets cancelled. Both stay in the list with their new state.
  now = now.AddDays(2);  // the first reminder has been shown meanwhile
  engine->SendApplicationFocus(true);
  EXPECT_EQ(ById(1001)->state, sdk::NotificationState::Dismissed);
  EXPECT_EQ(ById(1003)->state, sdk::NotificationState::Cancelled);
}

TEST_F(NotificationManagerTest, OldDevicesLoseTheEmojiMarker) {
  Create(25);
  EXPECT_FALSE(reminders->EmojiAllowed());
  engine->SendApplicationFocus(false);
  EXPECT_EQ(ById(1001)->notification.body, "Need a Break? Collect some cubes ");
  EXPECT_EQ(ById(1003)->notification.title, "Ready for a challenge ");
  NotificationTemplates t{"a #emoji b #emoji", "", ""};
  // Both markers go but the spaces around them stay, hence the two spaces between a and b and the
  // one at the end.
  EXPECT_EQ(t.GetText(t.Title, true), "a  b ") << "an empty emoji removes the marker too";
}

TEST_F(NotificationManagerTest, WithTwoTemplatesTheLaterRemindersUseTheSecond) {
  Create(33, false);
  reminders->templates = {{"one", "first", ""}, {"two", "second", ""}};
  Frames(1);
  engine->SendApplicationFocus(false);
  EXPECT_EQ(ById(1001)->notification.title, "one");
  // The last template serves all the remaining reminders; taking turns would have given the
  // seven-day one "one" again.
  for (int d : {3, 7, 14, 28, 35}) EXPECT_EQ(ById(1000 + d)->notification.title, "two") << d;
}

TEST_F(NotificationManagerTest, AFocusChangeBeforeStartIsCarriedOutOnceAtStart) {
  Create(33, false);
  // No frame has run yet, so the change is only remembered; the first frame then does the
  // scheduling.
  engine->SendApplicationFocus(false);
  EXPECT_TRUE(reminders->WaitingForInitialize());
  EXPECT_TRUE(platform->Notifications().empty());
  Frames(1);
  EXPECT_FALSE(reminders->WaitingForInitialize());
  EXPECT_EQ(platform->Notifications().size(), 6u);
}

TEST_F(NotificationManagerTest, TheFileOfTheDataFolderListsWhatIsScheduled) {
  // Made before Create, so the data folder is already in place when the platform manager starts.
  test::TempDataFolder folder;
  Create();
  engine->SendApplicationFocus(false);
  std::ostringstream out, err;
  std::string dir = folder.path.string();
  // The arguments begin with the command itself, without a program name. They point into dir,
  // which has to outlive both calls.
  const char* args[] = {"list", "--data-dir", dir.c_str()};
  EXPECT_EQ(sdk::NotificationsCommand(3, args, out, err), 0) << err.str();
  // Seven days after 4 May 15:00, under id 1000 + 7.
  EXPECT_NE(out.str().find("1007  scheduled  2026-05-11 15:00:00  [reminder_channel]  Long time no see!"),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("6 notification(s)"), std::string::npos);

  // A restart reads the platform's list back.
  engine->SendApplicationFocus(true);
  Node* n = NewNode("Again");
  auto* again = n->AddComponent<sdk::LocalNotificationsManager>();
  again->Initialize({{"reminder_channel", "Reminder Channel", "", true, false, true,
                      sdk::NotificationImportance::Default, false}});
  ASSERT_EQ(again->Notifications().size(), 6u);
  // The clock has not moved, so no reminder was due when focus came back, and the first one reads
  // back as cancelled.
  EXPECT_EQ(again->Notifications()[0].state, sdk::NotificationState::Cancelled);

  // The temporary stream closes at the end of this statement, so the broken text is on disk before
  // the command reads it. The command must report it and return 1, not list nothing.
  std::ofstream(folder.path / "notifications.json") << "{ broken";
  std::ostringstream out2, err2;
  EXPECT_EQ(sdk::NotificationsCommand(3, args, out2, err2), 1);
  EXPECT_NE(err2.str().find("not a JSON object"), std::string::npos);
}

}  // namespace
}  // namespace zarn
