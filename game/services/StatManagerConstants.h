/*
 * Pairs each RCKEY_ name with an RCVAL_ default, as an int or as text, and keeps the event names
 * beside them. AddDefaults flattens the pairs into a text map, and the StatManager getters turn
 * such text back into numbers or flags when a value is read. Nearly all of it is fixed at compile
 * time; only the cross-promotion default is built when the program starts.
 */
#pragma once
// Every remote configuration key of the service layer with its built-in default, and
// every analytics event name. Keys and events are the remote and analytics contract
// with the publisher's dashboards: the texts must never change.
#include <map>
#include <string>

#include "engine/data/Json.h"
#include "game/services/ZenobyAppInfo.h"

namespace ZenobySDK {

// One promoted game of the cross-promotion list (remote "ns_game_cross_promotion_json_multi",
// an {"Items":[...]} list). Every member is text, the weight included ("10").
struct CrossPromotionGame {
  // The order of the members matters: the built-in list in the source file fills them by position.
  std::string gameName;
  std::string videoName;
  std::string videoUrl;
  std::string clickUrl;
  std::string identifier;
  std::string weight;
  KA_JSON_MEMBERS(gameName, videoName, videoUrl, clickUrl, identifier, weight)
};

// Holds static members only, so no instance is needed. Declaring a new pair here does not register
// it: it also needs its own line in AddDefaults, through number for an int and text for a string.
struct StatManagerConstants {
  // --- remote configuration keys and their defaults ---
  static constexpr const char* RCKEY_NS_AD_INTERSTITIAL_FIRST_SHOW_SEC = "ns_ad_interstitial_first_show_sec";
  static constexpr int RCVAL_NS_AD_INTERSTITIAL_FIRST_SHOW_SEC = 0;
  static constexpr const char* RCKEY_NS_AD_INTERSTITIAL_NEXT_SHOW_SEC = "ns_ad_interstitial_next_show_sec";
  static constexpr int RCVAL_NS_AD_INTERSTITIAL_NEXT_SHOW_SEC = 15;
  static constexpr const char* RCKEY_NS_AD_INTERSTITIAL_ENABLED = "ns_ad_interstitial_enabled";
  // Switches are ints rather than bools because they travel as text: 1 becomes "1", the one text
  // GetValueBoolean takes as true, while "true" would read as off.
  static constexpr int RCVAL_NS_AD_INTERSTITIAL_ENABLED = 1;
  static constexpr const char* RCKEY_NS_AD_BANNER_ENABLED = "ns_ad_banner_enabled";
  static constexpr int RCVAL_NS_AD_BANNER_ENABLED = 1;
  static constexpr const char* RCKEY_NS_AD_REWARDED_ENABLED = "ns_ad_rewarded_enabled";
  static constexpr int RCVAL_NS_AD_REWARDED_ENABLED = 1;
  static constexpr const char* RCKEY_NS_AD_BANNER_SIZE = "ns_ad_banner_size";
  static constexpr const char* RCVAL_NS_AD_BANNER_SIZE = "smart_banner";
  static constexpr const char* RCKEY_NS_AD_BANNER_POSITION = "ns_ad_banner_position";
  static constexpr const char* RCVAL_NS_AD_BANNER_POSITION = "bottom";
  static constexpr const char* RCKEY_NS_AD_ADMANAGER_IMPL = "ns_ad_admanager_impl";
  // Names the ad implementation to start. The splash starts the ads only after its wait for the
  // remote fetch, so that a fetched name can take the place of this one.
  static constexpr const char* RCVAL_NS_AD_ADMANAGER_IMPL = "network_basic";
  // Never registered as an in-app default: revenue events go out only when the
  // server asks for them.
  static constexpr const char* RCKEY_NS_AD_SEND_CUSTOM_IMPRESSION_EVENT = "ns_ad_send_custom_impression_event";
  // Agrees with what an unregistered key reads as: the service answers "" when it does not know
  // the key, which GetValueInt turns into 0 and GetValueBoolean into false.
  static constexpr int RCVAL_NS_AD_SEND_CUSTOM_IMPRESSION_EVENT = 0;
  static constexpr const char* RCKEY_NS_AD_TAG_FOR_CHILDREN = "ns_ad_tag_for_children";
  static constexpr int RCVAL_NS_AD_TAG_FOR_CHILDREN = 0;
  static constexpr const char* RCKEY_NS_AD_BANNER_ID = "ns_ad_banner_id";
  // Taken from ZenobyAppInfo, as are the two other unit ids below, so a fallback id is changed
  // there and not here.
  static constexpr const char* RCVAL_NS_AD_BANNER_ID = ZenobyAppInfo::banner;
  static constexpr const char* RCKEY_NS_AD_INTERSTITIAL_ID = "ns_ad_interstitial_id";
  static constexpr const char* RCVAL_NS_AD_INTERSTITIAL_ID = ZenobyAppInfo::interstitial;
  static constexpr const char* RCKEY_NS_AD_REWARDED_ID = "ns_ad_rewarded_id";
  static constexpr const char* RCVAL_NS_AD_REWARDED_ID = ZenobyAppInfo::rewarded;
  static constexpr const char* RCKEY_NS_RATE_APP_STARTED_NUM = "ns_rate_app_started_number";
  static constexpr int RCVAL_NS_RATE_APP_STARTED_NUM = 5;
  static constexpr const char* RCKEY_NS_RATE_NEXT_SHOW_SEC = "ns_rate_next_show_sec";
  static constexpr int RCVAL_NS_RATE_NEXT_SHOW_SEC = 0;
  static constexpr const char* RCKEY_NS_GAME_MULTIGAME_SCENE = "ns_game_multigame_scene";
  static constexpr int RCVAL_NS_GAME_MULTIGAME_SCENE = 1;
  static constexpr const char* RCKEY_NS_GAME_SHOW_BANNER_PLACEHOLDER = "ns_game_show_banner_placeholder";
  static constexpr int RCVAL_NS_GAME_SHOW_BANNER_PLACEHOLDER = 1;
  static constexpr const char* RCKEY_NS_GAME_CROSS_PROMOTION_JSON_MULTI = "ns_game_cross_promotion_json_multi";
  // A std::string filled at run time, so unlike its neighbours it is only declared here and cannot
  // be used in a constant expression.
  static const std::string RCVAL_NS_GAME_CROSS_PROMOTION_JSON_MULTI;
  static constexpr const char* RCKEY_NS_IAA_HIGH_LEVEL = "ns_iaa_high_level";
  static constexpr int RCVAL_NS_IAA_HIGH_LEVEL = 10;
  static constexpr const char* RCKEY_NS_IAA_HIGH_SESSION = "ns_iaa_high_session";
  static constexpr int RCVAL_NS_IAA_HIGH_SESSION = 7;
  static constexpr const char* RCKEY_NS_IAA_HIGH_GAME = "ns_iaa_high_game";
  static constexpr int RCVAL_NS_IAA_HIGH_GAME = 3;

  // --- analytics events ---
  static constexpr const char* EVENT_NS_AD_CLICK = "ns_ad_click";
  static constexpr const char* EVENT_NS_AD_SHOW_REWARDED = "ns_ad_show_rewarded";
  static constexpr const char* EVENT_NS_AD_EARN_REWARDED = "ns_ad_earn_rewarded";
  static constexpr const char* EVENT_NS_AD_IMPRESSION = "ns_ad_imp";
  static constexpr const char* EVENT_NS_GAME_START_LEVEL = "ns_game_start_level";
  static constexpr const char* EVENT_NS_GAME_END_LEVEL = "ns_game_end_level";
  static constexpr const char* EVENT_NS_GAME_UNLOCK_ITEM = "ns_game_unlock_item";
  static constexpr const char* EVENT_NS_GAME_OPEN_NEW_GAME = "ns_game_open_new_game";
  static constexpr const char* EVENT_NS_IAP_ENTER_SHOP = "ns_iap_enter_shop";
  static constexpr const char* EVENT_NS_IAP_BUY_ITEM = "ns_iap_buy_item";
  // The splash sends either this or the failed event when its wait for the remote configuration
  // ends. Success means that remoteFetched was set in time; failed means that the wait ran out.
  // With a limit of 10 seconds, a fetch that completes after 12 seconds of game time is still
  // reported as failed.
  static constexpr const char* EVENT_NS_CONFIG_SUCCESS = "ns_config_success";
  static constexpr const char* EVENT_NS_CONFIG_FAILED = "ns_config_failed";
  static constexpr const char* EVENT_AD_PROMPT = "ad_prompt";
  static constexpr const char* EVENT_SPEND_REWARD_ITEM = "spend_reward_item";
  // Same text as RCKEY_NS_IAA_HIGH_LEVEL, but a separate name: that one is looked up in the remote
  // configuration, this one is sent to analytics. The session and game events below mirror their
  // keys in the same way.
  static constexpr const char* EVENT_NS_IAA_HIGH_LEVEL = "ns_iaa_high_level";
  static constexpr const char* EVENT_NS_IAA_HIGH_SESSION = "ns_iaa_high_session";
  static constexpr const char* EVENT_NS_IAA_HIGH_GAME = "ns_iaa_high_game";
  // The three retention events share their texts with the saved keys listed in StatManager.h.
  static constexpr const char* EVENT_NS_IAA_RET_1D = "ns_iaa_ret_1d";
  static constexpr const char* EVENT_NS_IAA_RET_3D = "ns_iaa_ret_3d";
  static constexpr const char* EVENT_NS_IAA_RET_7D = "ns_iaa_ret_7d";

  // Every key above but RCKEY_NS_AD_SEND_CUSTOM_IMPRESSION_EVENT with its default. The
  // remote configuration service holds text only, so numbers go in as their decimal text.
  static void AddDefaults(std::map<std::string, std::string>& defaults);
};

}  // namespace ZenobySDK
