// The two backends' factories (inside the adnet module).
#pragma once

#include <memory>

#include "engine/adnet/adnet.h"
#include "engine/adnet/presenter.h"

namespace farm::adnet {

struct Backend {
  std::unique_ptr<AdMob> admob;
  std::unique_ptr<AudienceNetwork> audience;
  std::unique_ptr<Chartboost> chartboost;
  std::unique_ptr<StartApp> startApp;
  std::unique_ptr<VideoAds> video;
};

Backend desktopBackend();
Backend simulatedBackend(Presenter& presenter, const Plan& plan);

}  // namespace farm::adnet
