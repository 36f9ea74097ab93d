/*
 * Registers the marker as a component type that scene files can name.
 */
#include "game/devtools/AutoScreenshot.h"

#include "engine/data/SceneFile.h"

KA_REGISTER_COMPONENT(AutoScreenshot)
