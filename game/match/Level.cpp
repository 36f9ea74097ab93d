#include "game/match/Level.h"

#include "engine/data/SceneFile.h"

KA_REGISTER_COMPONENT(Level)
