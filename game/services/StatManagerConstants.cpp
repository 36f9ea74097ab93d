/*
 * Fills a caller's map with the in-app defaults that stand in for remote values. Most come
 * straight from the constants in the header; the cross-promotion list is first put together from
 * structs and turned into JSON text during static initialisation. AddDefaults then writes one
 * entry per key, and a key left out there has no in-app default even if the header declares a
 * value for it.
 */
#include "game/services/StatManagerConstants.h"

#include "game/services/JsonHelper.h"

namespace ZenobySDK {

namespace {
std::string DefaultCrossPromotion() {
  // The braces fill the members by position, and all six are strings, so two swapped values would
  // still compile. The last one, "10", is the weight.
  std::vector<CrossPromotionGame> games{
      {"Tower Tumble", "tower_tumble_trailer", "https://cdn.tolvark.games/promo/tower_tumble.mp4",
       "https://play.google.com/store/apps/details?id=com.tolvark.towertumble&referrer=utm_source%3Dknockabout",
       "com.tolvark.towertumble", "10"},
      {"Kart Kaboom", "kart_kaboom_trailer", "https://cdn.tolvark.games/promo/kart_kaboom.mp4",
       "https://play.google.com/store/apps/details?id=com.tolvark.kartkaboom&referrer=utm_source%3Dknockabout",
       "com.tolvark.kartkaboom", "10"},
  };
  return JsonHelper::ToJson(games);
}
}  // namespace

// Runs before main, in no fixed order against initialisers in other source files, so AddDefaults
// must not be called from one of those.
const std::string StatManagerConstants::RCVAL_NS_GAME_CROSS_PROMOTION_JSON_MULTI = DefaultCrossPromotion();

void StatManagerConstants::AddDefaults(std::map<std::string, std::string>& defaults) {
  // Assignment through [] replaces an entry already under the key and leaves the map's other
  // entries alone; the value 15 goes in as "15".
  auto number = [&defaults](const char* key, int value) { defaults[key] = std::to_string(value); };
  auto text = [&defaults](const char* key, const std::string& value) { defaults[key] = value; };
  number(RCKEY_NS_AD_INTERSTITIAL_FIRST_SHOW_SEC, RCVAL_NS_AD_INTERSTITIAL_FIRST_SHOW_SEC);
  number(RCKEY_NS_AD_INTERSTITIAL_NEXT_SHOW_SEC, RCVAL_NS_AD_INTERSTITIAL_NEXT_SHOW_SEC);
  number(RCKEY_NS_AD_INTERSTITIAL_ENABLED, RCVAL_NS_AD_INTERSTITIAL_ENABLED);
  number(RCKEY_NS_AD_BANNER_ENABLED, RCVAL_NS_AD_BANNER_ENABLED);
  number(RCKEY_NS_AD_REWARDED_ENABLED, RCVAL_NS_AD_REWARDED_ENABLED);
  text(RCKEY_NS_AD_BANNER_SIZE, RCVAL_NS_AD_BANNER_SIZE);
  text(RCKEY_NS_AD_BANNER_POSITION, RCVAL_NS_AD_BANNER_POSITION);
  text(RCKEY_NS_AD_ADMANAGER_IMPL, RCVAL_NS_AD_ADMANAGER_IMPL);
  number(RCKEY_NS_AD_TAG_FOR_CHILDREN, RCVAL_NS_AD_TAG_FOR_CHILDREN);
  text(RCKEY_NS_AD_BANNER_ID, RCVAL_NS_AD_BANNER_ID);
  text(RCKEY_NS_AD_INTERSTITIAL_ID, RCVAL_NS_AD_INTERSTITIAL_ID);
  text(RCKEY_NS_AD_REWARDED_ID, RCVAL_NS_AD_REWARDED_ID);
  number(RCKEY_NS_RATE_APP_STARTED_NUM, RCVAL_NS_RATE_APP_STARTED_NUM);
  number(RCKEY_NS_RATE_NEXT_SHOW_SEC, RCVAL_NS_RATE_NEXT_SHOW_SEC);
  number(RCKEY_NS_GAME_MULTIGAME_SCENE, RCVAL_NS_GAME_MULTIGAME_SCENE);
  number(RCKEY_NS_GAME_SHOW_BANNER_PLACEHOLDER, RCVAL_NS_GAME_SHOW_BANNER_PLACEHOLDER);
  text(RCKEY_NS_GAME_CROSS_PROMOTION_JSON_MULTI, RCVAL_NS_GAME_CROSS_PROMOTION_JSON_MULTI);
  number(RCKEY_NS_IAA_HIGH_LEVEL, RCVAL_NS_IAA_HIGH_LEVEL);
  number(RCKEY_NS_IAA_HIGH_SESSION, RCVAL_NS_IAA_HIGH_SESSION);
  number(RCKEY_NS_IAA_HIGH_GAME, RCVAL_NS_IAA_HIGH_GAME);
}

}  // namespace ZenobySDK
