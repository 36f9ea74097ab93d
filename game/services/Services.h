#pragma once
// The service layer as the rest of the game sees it: the ad facade, analytics and
// remote configuration, the review prompt and the start-up pieces.
#include "game/services/AdsManager.h"
#include "game/services/InAppReviewManager.h"
#include "game/services/JsonHelper.h"
#include "game/services/StatManager.h"
#include "game/services/StatManagerConstants.h"
#include "game/services/ZenobyAppInfo.h"
#include "game/services/ZenobySDK.h"
