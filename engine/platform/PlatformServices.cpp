/*
 * Ties the lifetime of the process-wide services to one engine module. The constructor loads the
 * settings first, because the configuration of the later services is read from them, then starts
 * or resets each service. While running, only the ad network gets per-frame work. Quit and
 * destruction both lead to the same one-time shutdown.
 */
#include "engine/platform/PlatformServices.h"

#include "engine/core/Log.h"
#include "engine/platform/AdNetwork.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/CrashReport.h"
#include "engine/platform/RemoteConfig.h"
#include "engine/platform/ServiceSettings.h"
#include "engine/platform/Social.h"
#include "engine/platform/StoreReview.h"

namespace engine {

PlatformServices::PlatformServices(const Options& options) : options_(options) {
  ServiceSettings::Load(options_.dataDir);
  if (options_.crashHandler) CrashReport::Install(options_.dataDir);
  CrashReport::HandlePending(options_.dataDir, ServiceSettings::String("crash_report_url"));

  Analytics::Config analytics;
  analytics.dataDir = options_.dataDir;
  analytics.uploadUrl = ServiceSettings::String("analytics_url");
  Analytics::Start(analytics);
  Analytics::SetCollectionEnabled(ServiceSettings::Bool("analytics_enabled", true));

  RemoteConfig::Config remote;
  remote.dataDir = options_.dataDir;
  remote.url = ServiceSettings::String("remote_config_url");
  // The struct's own default is the fallback, so a missing setting keeps 5000 ms.
  remote.timeoutMs = static_cast<int>(ServiceSettings::Number("remote_config_timeout_ms", remote.timeoutMs));
  const std::string deps = ServiceSettings::String("remote_config_dependencies", "Available");
  if (auto status = RemoteConfig::DependencyStatusFromString(deps)) {
    remote.dependencies = *status;
  } else {
    Log::Warning("settings.json: remote_config_dependencies \"" + deps + "\" is no dependency status; using Available");
  }
  // This only loads the kept values; no request goes out until someone calls FetchAsync.
  RemoteConfig::Start(remote);

  ads::Reset();
  ads::Configure(ads::ConfigFromSettings());
  Social::Reset();
  StoreReview::Reset();
}

PlatformServices::~PlatformServices() { StopAll(); }

void PlatformServices::BeginFrame() { ads::Tick(); }

void PlatformServices::ApplicationQuit() { StopAll(); }

void PlatformServices::StopAll() {
  // The destructor usually follows ApplicationQuit, and this flag turns the second call into a
  // no-op.
  if (stopped_) return;
  stopped_ = true;
  // Joins the fetch worker, so shutdown can block here for about the configured timeout while a
  // request is cut off.
  RemoteConfig::Stop();
  Analytics::Stop();
  CrashReport::WaitForUploads();
  ads::Reset();
  if (options_.crashHandler) CrashReport::Uninstall();
}

}  // namespace engine
