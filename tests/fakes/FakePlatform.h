/*
 * Gathers the header of every fake and of Platform, which FakePlatform fills.
 */
#pragma once
#include "fakes/FakeAccessibility.h"
#include "fakes/FakeActiveApp.h"
#include "fakes/FakeAudioRecorder.h"
#include "fakes/FakeCredentialStore.h"
#include "fakes/FakeDisplays.h"
#include "fakes/FakeFaceDetector.h"
#include "fakes/FakeHotKeys.h"
#include "fakes/FakeNotifier.h"
#include "fakes/FakeOverlayWindowing.h"
#include "fakes/FakeScreenCapture.h"
#include "fakes/FakeStatusItem.h"
#include "fakes/FakeTextRecognizer.h"
#include "fakes/FakeWindowList.h"
#include "platform/Platform.h"

// Installs a fake for every platform service for the life of one test, and gives typed access to them.
class FakePlatform {
public:
    // Constructing one installs its fakes into Platform::instance(); a second one would replace
    // and free the first one's fakes.
    FakePlatform();
    ~FakePlatform();
    // Each pointer refers to a fake owned by Platform::instance() and stays valid until the
    // destructor resets it.
    FakeDisplays* displays;
    FakeWindowList* windowList;
    FakeActiveApp* activeApp;
    FakeHotKeys* hotKeys;
    FakeOverlayWindowing* overlay;
    FakeScreenCapture* capture;
    FakeTextRecognizer* recognizer;
    FakeFaceDetector* faces;
    FakeAccessibility* accessibility;
    FakeNotifier* notifier;
    FakeCredentialStore* credentials;
    FakeStatusItem* statusItem;
    FakeAudioRecorder* audioRecorder;
};
