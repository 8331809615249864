/*
 * Exercises vibration, mail, link opening and Java calls on the desktop, where their effects land
 * in handlers and logs that a test can read. The fixture collects opened URLs in a vector and
 * starts each test with an empty vibration log and vibrations uninitialised. Handlers and the
 * activity flag are shared by the whole process, so the destructor resets them for the next test.
 */
#include "util/native_bridge.h"

#include "support/sdk_test_env.h"

namespace zarn {
namespace {

struct NativeBridgeTest : test::SdkTest {
  std::vector<std::string> opened;
  NativeBridgeTest() {
    sdk::SystemOpener::SetHandler([this](const std::string& url) { opened.push_back(url); });
    sdk::ClearDesktopVibrationLog();
    KovelAndroidVibrations::ResetForTests();
  }
  ~NativeBridgeTest() override {
    // The handler captures this fixture, so it must be dropped before `opened` is destroyed.
    sdk::SystemOpener::SetHandler(nullptr);
    sdk::DesktopRumble::SetHandler(nullptr);
    sdk::JavaBridge::SetHasActivity(true);
    KovelAndroidVibrations::ResetForTests();
  }
};

TEST_F(NativeBridgeTest, IntensitiesBecomeAmplitudes) {
  KovelAndroidVibrations::Vibrate(1);  // before Init: ignored
  EXPECT_TRUE(sdk::DesktopVibrationLog().empty());
  KovelAndroidVibrations::Init();
  ASSERT_TRUE(KovelAndroidVibrations::IsInitialized());
  float rumbled = -1;
  sdk::DesktopRumble::SetHandler([&](float strength, int) {
    rumbled = strength;
    return true;
  });
  // Intensities wrap after three: 3 gives amplitude 1 as 0 does, and 4 gives 128 as 1 does. The
  // handler keeps the last strength, 128/255.
  for (int intensity : {0, 1, 2, 3, 4}) KovelAndroidVibrations::Vibrate(intensity);
  EXPECT_EQ(sdk::DesktopVibrationLog(), (std::vector<int>{1, 128, 255, 1, 128}));
  EXPECT_FLOAT_EQ(rumbled, 128.0f / 255.0f);
}

TEST_F(NativeBridgeTest, WithoutAnActivityTheVibrationObjectStaysMissing) {
  // The activity must be gone before Init, which looks for it.
  sdk::JavaBridge::SetHasActivity(false);
  EXPECT_EQ(JniUtil::CurrentActivity(), nullptr);
  LogCapture log;
  KovelAndroidVibrations::Init();
  EXPECT_FALSE(KovelAndroidVibrations::IsInitialized());
  EXPECT_TRUE(log.Contains("[KovelAndroidVibrations] Init failed"));
  KovelAndroidVibrations::Vibrate(2);
  EXPECT_TRUE(sdk::DesktopVibrationLog().empty());
}

TEST_F(NativeBridgeTest, MailOpensAPercentEncodedMailtoAddress) {
  // Escaping works on UTF-8 bytes, so ä becomes %C3%A4. A space becomes %20, not +, while the
  // address keeps its @.
  EXPECT_TRUE(Mail::SendMail("support@example.com", "Zarn Ball: 5 stars & more", "Line 1\nä 100%?"));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0],
            "mailto:support@example.com?subject=Zarn%20Ball%3A%205%20stars%20%26%20more&body=Line%201%0A%C3%"
            "A4%20100%25%3F");
}

TEST_F(NativeBridgeTest, TheUrlOpenerAcceptsOnlyWebMailAndStoreLinks) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://example.com/privacy", true},
      {"HTTP://example.com", true},
      {"mailto:a@b.c", true},
      {"market://details?id=x", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https:example.com", false},
      {"http://a b", false},
      {"example.com", false},
      {"", false},
      {"intent://x", false},
      {"mailto:", false},
  };
  for (const auto& c : cases) {
    // A fresh capture per case keeps an earlier refusal from counting for this URL.
    LogCapture log;
    EXPECT_EQ(UrlOpener::OpenURL(c.url), c.allowed) << c.url;
    EXPECT_EQ(log.Contains("[UrlOpener] Refused"), !c.allowed) << c.url;
  }
  // Only the four allowed cases reach the system opener.
  EXPECT_EQ(opened.size(), 4u);
}

TEST_F(NativeBridgeTest, UnknownJavaClassesAndMethodsReportErrors) {
  std::string error;
  EXPECT_EQ(sdk::JavaBridge::New("com.example.Missing", {}, error), nullptr);
  EXPECT_NE(error.find("ClassNotFoundException"), std::string::npos);
  EXPECT_FALSE(sdk::JavaBridge::CallStatic("com.mycompany.mail.Plugin", "sendMail", {1, 2}).empty());
  KovelAndroidVibrations::Init();
  // The fallback is 0, so 33 proves that the field was really found.
  EXPECT_EQ(sdk::JavaBridge::GetStaticInt("android.os.Build$VERSION", "SDK_INT", 0), 33);
}

}  // namespace
}  // namespace zarn
