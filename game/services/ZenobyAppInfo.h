#pragma once
// Build settings of the publisher's ad account. The three unit ids are only the
// built-in fallbacks: the remote configuration may replace each of them.
namespace ZenobySDK {

struct ZenobyAppInfo {
  // The developers' own phones, registered as test devices so that working on the game
  // never counts as real traffic.
  static constexpr const char* ANDROID_AD_TEST_DEVICE_ID = "7C3B9E2A41D05F86B1E4A9C07D2F63E5";
  static constexpr const char* IOS_AD_TEST_DEVICE_ID = "4e81c6b0f2a94d37958e1c2ab7d06f13";

  static constexpr const char* banner = "ca-app-pub-7315902846113527/4182736590";
  static constexpr const char* interstitial = "ca-app-pub-7315902846113527/8629015374";
  static constexpr const char* rewarded = "ca-app-pub-7315902846113527/2957461083";

  // Where the splash hands over once the services are up.
  static constexpr const char* StartSceneName = "Home";
};

}  // namespace ZenobySDK
