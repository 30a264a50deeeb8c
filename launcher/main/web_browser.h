// The launcher's browser on the web engine.
#pragma once

#include "launcher/browser.h"

#include <memory>

// Makes "macro:" a scheme the engine knows, so that its links reach the launcher's translation
// while links of unknown schemes go nowhere. Called before the application object exists.
void RegisterMacroScheme();

std::unique_ptr<LauncherBrowser> CreateWebEngineBrowser(QWidget* parent);
