/*
 * Installs the fakes into the Platform singleton. Each reset() gives a new fake to the singleton
 * to own, while the same address is kept in a typed member for tests.
 */
#include "fakes/FakePlatform.h"

FakePlatform::FakePlatform()
{
    Platform& p = Platform::instance();
    p.displays.reset(displays = new FakeDisplays);
    p.windowList.reset(windowList = new FakeWindowList);
    p.activeApp.reset(activeApp = new FakeActiveApp);
    p.hotKeys.reset(hotKeys = new FakeHotKeys);
    p.overlayWindowing.reset(overlay = new FakeOverlayWindowing);
    p.screenCapture.reset(capture = new FakeScreenCapture);
    p.textRecognizer.reset(recognizer = new FakeTextRecognizer);
    p.faceDetector.reset(faces = new FakeFaceDetector);
    p.accessibility.reset(accessibility = new FakeAccessibility);
    p.notifier.reset(notifier = new FakeNotifier);
    p.credentialStore.reset(credentials = new FakeCredentialStore);
    p.statusItem.reset(statusItem = new FakeStatusItem);
    p.audioRecorder.reset(audioRecorder = new FakeAudioRecorder);
}

FakePlatform::~FakePlatform()
{
    // Assigning a default Platform frees every fake, so FakePlatform's pointers must not be used
    // afterwards.
    Platform::instance() = Platform();
}
