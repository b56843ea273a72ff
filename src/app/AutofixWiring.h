#pragma once

class TavuController;

// Makes the controller's autofix run and review and connects them to its hooks, status item and window slot.
void wireAutofix(TavuController& controller);
