#include "game/match/Outfit.h"

#include "engine/data/SceneFile.h"

KA_REGISTER_COMPONENT(Outfit)
