#include "engine/render/ShapeRenderer.h"
