/*
 * Installs the X11 implementation of every platform service into the shared Platform singleton,
 * one object per slot. Each service is constructed here in turn.
 */
#include "platform/linux/LinuxPlatform.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxAccessibility.h"
#include "platform/linux/LinuxActiveApp.h"
#include "platform/linux/LinuxAudioRecorder.h"
#include "platform/linux/LinuxCredentialStore.h"
#include "platform/linux/LinuxDisplays.h"
#include "platform/linux/LinuxHotKeys.h"
#include "platform/linux/LinuxNotifier.h"
#include "platform/linux/LinuxOverlayWindowing.h"
#include "platform/linux/LinuxScreenCapture.h"
#include "platform/linux/LinuxStatusItem.h"
#include "platform/linux/LinuxWindowList.h"
#include "platform/linux/OpenCvFaceDetector.h"
#include "platform/linux/TesseractRecognizer.h"

void installLinuxPlatform()
{
    // Assigning a new unique_ptr destroys whatever service the slot held, so a second call
    // replaces every service.
    Platform& p = Platform::instance();
    p.displays = std::make_unique<LinuxDisplays>();
    p.windowList = std::make_unique<LinuxWindowList>();
    p.activeApp = std::make_unique<LinuxActiveApp>();
    p.hotKeys = std::make_unique<LinuxHotKeys>();
    p.overlayWindowing = std::make_unique<LinuxOverlayWindowing>();
    p.screenCapture = std::make_unique<LinuxScreenCapture>();
    p.accessibility = std::make_unique<LinuxAccessibility>();
    p.notifier = std::make_unique<LinuxNotifier>();
    p.credentialStore = std::make_unique<LinuxCredentialStore>();
    p.statusItem = std::make_unique<LinuxStatusItem>();
    p.textRecognizer = std::make_unique<TesseractRecognizer>();
    // This constructor starts loading its cascade model on a background thread, and its destructor
    // waits for that load.
    p.faceDetector = std::make_unique<OpenCvFaceDetector>();
    p.audioRecorder = std::make_unique<LinuxAudioRecorder>();
}
