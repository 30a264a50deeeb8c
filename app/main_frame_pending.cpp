// Commands whose handlers are written with their own dialogs and files; until then they do nothing.
#include "app/main_frame.h"
#include "app/tandrel_app.h"
