// The start-up processes of the boot loader. Each runs on the main thread up to its first wait
// inside Run; the objects they create go into the boot scene, which stays loaded for the run.
// Waits are named locals: the compiler mishandles the lifetime of temporaries holding shared
// state inside a co_await expression.
#include <memory>

#include "ab/kovel_ab.h"
#include "ads/video_ads_max.h"
#include "engine/assets/paths.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs.h"
#include "game/boot/kovel_loader.h"
#include "game/flow/game_controller.h"
#include "sdk/firebase/remote_config.h"
#include "services/analytics.h"
#include "services/consent_data_controller.h"
#include "services/kovel_cross_promo.h"
#include "services/kovel_firebase.h"
#include "services/kovel_tenjin.h"

namespace zarn {

namespace {

template <class T>
T* CreateServiceObject(KovelLoader& loader, const char* name) {
  return Engine::Get().CreateNode(name, nullptr, loader.GetNode().GetScene())->AddComponent<T>();
}

template <class T>
T* FindInGameScene(KovelLoader& loader) {
  Scene* scene = loader.BuiltGameScene();
  T* found = nullptr;
  for (size_t i = 0; scene && i < scene->RootCount() && !found; ++i)
    found = scene->Root(i)->GetComponentInChildren<T>(true);
  return found;
}

int LevelToPlay(KovelLoader& loader) {
  if (GameController::Instance()) return GameController::Instance()->CurrentLevel();
  if (GameController* game = FindInGameScene<GameController>(loader)) return game->LevelToPlay();
  return Prefs::GetInt(GameController::LevelPrefKey, 0);
}

ServiceTaskPtr Done() {
  auto task = std::make_shared<ServiceTask>();
  task->Complete(true);
  return task;
}

/// A service answer as an operation a routine can wait for.
struct Answer : AsyncOperation {
  bool ok = false;
};

class MaxLoader : public IKovelLoaderProcess {
 public:
  /// Real seconds the ad service may take to start before the boot stops holding the game for it.
  static constexpr double AdInitLimitSeconds = 10;

  ServiceTaskPtr Run(KovelLoader& loader) override {
    auto task = std::make_shared<ServiceTask>();
    ConsentDataController* consent = loader.ConsentDataControllerRef.Get();
    if (!consent) {
      task->Fail("the boot scene has no ConsentDataController");
      return task;
    }
    consent->IsConsentWaiting = true;
    loader.StartRoutine(Go(Ref<KovelLoader>(&loader), Ref<ConsentDataController>(consent), task));
    return task;
  }

 private:
  static Routine Go(Ref<KovelLoader> loader, Ref<ConsentDataController> consent, ServiceTaskPtr task) {
    // The ad wrapper lives in the game scene, so its nodes have to exist first.
    WaitAwaiter built = WaitUntil([loader] { return !loader || loader->BuiltGameScene(); });
    co_await built;
    if (!loader || !consent) co_return task->Fail("the boot scene went away");
    VideoAdsMax* ads = FindInGameScene<VideoAdsMax>(*loader);
    if (!ads) {
      // Nothing could ever load ads or answer the question: do not hold the game for it.
      consent->IsConsentWaiting = false;
      co_return task->Fail("the game scene has no VideoAdsMax");
    }
    Ref<VideoAdsMax> adsRef(ads);
    ServiceTaskPtr init = ads->InitSdk();
    const double giveUpAt = Time::UnscaledTime() + AdInitLimitSeconds;
    WaitAwaiter started =
        WaitUntil([op = init.get(), giveUpAt] { return op->IsDone() || Time::UnscaledTime() >= giveUpAt; });
    co_await started;
    if (!loader || !consent || !adsRef) co_return task->Fail("the ad start-up lost its objects");
    if (!init->IsDone() || init->Failed()) {
      // Without the ad service there is no question to ask and no ad to load: the game goes on.
      consent->IsConsentWaiting = false;
      loader->OpenGameScreen();
      co_return task->Fail("the ad service did not start: " +
                           (init->IsDone() ? init->Error() : std::string("no answer in time")));
    }
    consent->Init();
    // The wrapper's routines need it active: ads load once the game scene is up.
    auto loadAds = [loader, adsRef] {
      if (KovelLoader* l = loader.Get())
        l->WhenGameSceneActive([adsRef] {
          if (VideoAdsMax* a = adsRef.Get()) a->LoadAds();
        });
    };
    if (consent->CanRequestConsentOfData()) {
      // Either answer lets the game on: a refusal only makes the ads non-personalised.
      consent->ShowConsentScreen([loader, loadAds] {
        loadAds();
        if (KovelLoader* l = loader.Get()) l->OpenGameScreen();
      });
    } else {
      consent->IsConsentWaiting = false;
      loader->OpenGameScreen();
      loadAds();
    }
    task->Complete(true);
  }
};

class AnalyticsLoader : public IKovelLoaderProcess {
 public:
  ServiceTaskPtr Run(KovelLoader& loader) override {
    CreateServiceObject<Analytics>(loader, "Analytics");
    return Done();
  }
};

class TenjinLoader : public IKovelLoaderProcess {
 public:
  ServiceTaskPtr Run(KovelLoader& loader) override {
    CreateServiceObject<KovelTenjin>(loader, "Tenjin");
    return Done();
  }
};

class FirebaseLoader : public IKovelLoaderProcess {
 public:
  ServiceTaskPtr Run(KovelLoader& loader) override {
    auto task = std::make_shared<ServiceTask>();
    ServiceTaskPtr init = CreateServiceObject<KovelFirebase>(loader, "KovelFirebase")->Init();
    loader.StartRoutine(Go(init, task));
    return task;
  }

 private:
  static Routine Go(ServiceTaskPtr init, ServiceTaskPtr task) {
    WaitAwaiter wait1 = WaitFor(init);
    co_await wait1;
    if (init->Failed()) Log::Error("=== Exception in FirebaseLoader == " + init->Error());
    task->Complete(true);
  }
};

class FirebaseRemoteConfigABLoader : public IKovelLoaderProcess {
 public:
  ServiceTaskPtr Run(KovelLoader& loader) override {
    auto task = std::make_shared<ServiceTask>();
    loader.StartRoutine(Go(Ref<KovelLoader>(&loader), task));
    return task;
  }

 private:
  static void Fail(const std::string& error) {
    Log::Error("=== Exception in FirebaseRemoteConfigABLoader == " + error);
  }

  static Routine Go(Ref<KovelLoader> loader, ServiceTaskPtr task) {
    ServiceTaskPtr init = CreateServiceObject<KovelFirebase>(*loader, "KovelFirebase")->Init();
    WaitAwaiter wait2 = WaitFor(init);
    co_await wait2;
    if (!loader) co_return task->Complete(true);
    if (init->Failed()) {
      Fail(init->Error());
      co_return task->Complete(true);
    }
    Ref<KovelAB> ab(CreateServiceObject<KovelAB>(*loader, "KovelAB"));
    ab->Init();
    Ref<KovelCrossPromo> crossPromo(CreateServiceObject<KovelCrossPromo>(*loader, "KovelCrossPromo"));
    crossPromo->Init();

    auto fetched = std::make_shared<Answer>();
    sdk::RemoteConfig::FetchAsync(2, [fetched](bool ok) {
      fetched->ok = ok;
      fetched->Finish();
    });
    WaitAwaiter wait3 = WaitFor(fetched);
    co_await wait3;
    auto activated = std::make_shared<Answer>();
    sdk::RemoteConfig::ActivateAsync([activated](bool ok) {
      activated->ok = ok;
      activated->Finish();
    });
    WaitAwaiter wait4 = WaitFor(activated);
    co_await wait4;
    if (!loader || !ab || !crossPromo) {
      Fail("the A/B engine or cross promotion was destroyed during the fetch");
      co_return task->Complete(true);
    }

    const std::string abJson = sdk::RemoteConfig::GetString("ab");
    // The tests are decided at the level the game will play. The controller wakes only with the
    // game scene, but its scene data tells what it makes of the stored level (a saved bonus level
    // may lead on to a normal one), so it is asked in the held-back scene.
    WaitAwaiter built = WaitUntil([loader] { return !loader || loader->BuiltGameScene(); });
    co_await built;
    if (!loader) co_return task->Complete(true);
    const int userLevel = LevelToPlay(*loader);
    if (userLevel == -1) Log::Error("SET USER LEVEL");
    ab->InitWithJson(abJson, userLevel);

    std::string crossPromoJson;
    if (!loader->CrossPromoDebugText.empty()) {
      if (!Files::ReadAll(Paths::Resource(loader->CrossPromoDebugText), crossPromoJson))
        Log::Error("KovelLoader", "cannot read " + loader->CrossPromoDebugText);
    } else {
      crossPromoJson = sdk::RemoteConfig::GetString("cross_promo");
    }
    crossPromo->InitWithJson(crossPromoJson);
    Log::Info("Finished getting remote config.");
    task->Complete(true);
  }
};

}  // namespace

std::unique_ptr<IKovelLoaderProcess> MakeLoaderProcess(const std::string& kind) {
  if (kind == "MaxLoader") return std::make_unique<MaxLoader>();
  if (kind == "AnalyticsLoader") return std::make_unique<AnalyticsLoader>();
  if (kind == "TenjinLoader") return std::make_unique<TenjinLoader>();
  if (kind == "FirebaseLoader") return std::make_unique<FirebaseLoader>();
  if (kind == "FirebaseRemoteConfigABLoader") return std::make_unique<FirebaseRemoteConfigABLoader>();
  return nullptr;
}

}  // namespace zarn
