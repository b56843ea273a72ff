#pragma once

class TavuController;

// Makes the controller's pin verification and connects it to the status menu's verify row, the capture, the
// window slot and the team status post.
void wireVerify(TavuController& controller);
