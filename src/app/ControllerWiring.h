#pragma once

class TavuController;

// Connects the controller's hooks to the parts of the program that exist: the agent hand-off and settings,
// and the bridge server. Called once before launch.
void wireController(TavuController& controller);
