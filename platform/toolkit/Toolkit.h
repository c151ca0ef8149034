// Everything a window of the program needs from the toolkit.
#pragma once

#include "Builder.h"
#include "Button.h"
#include "Container.h"
#include "Control.h"
#include "Edit.h"
#include "Events.h"
#include "GifAnim.h"
#include "List.h"
#include "PaintManager.h"
#include "Resource.h"
#include "RichEdit.h"
#include "TestHooks.h"
#include "UiThread.h"
#include "WinTypes.h"
#include "WindowImplBase.h"
#include "WndShadow.h"
