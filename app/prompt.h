#pragma once
// The prompt lives in prompt/, where the dialog layers reach it too; the window's code names it
// here as before.

#include "prompt/prompt.h"
