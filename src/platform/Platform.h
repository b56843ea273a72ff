/*
 * Gathers one owned pointer per desktop service into a single process-wide Platform reached
 * through instance(). Each service is an abstract interface, so callers work through these
 * pointers without knowing which implementation sits behind them. The fields start empty and must
 * be filled before first use.
 */
#pragma once
#include "platform/Accessibility.h"
#include "platform/ActiveApp.h"
#include "platform/AudioRecorder.h"
#include "platform/CredentialStore.h"
#include "platform/Displays.h"
#include "platform/FaceDetector.h"
#include "platform/HotKeys.h"
#include "platform/Notifier.h"
#include "platform/OverlayWindowing.h"
#include "platform/ScreenCapture.h"
#include "platform/StatusItem.h"
#include "platform/TextRecognizer.h"
#include "platform/WindowList.h"
#include <memory>

// The services the rest of the program reaches the desktop through. The program installs the Linux
// implementations at start-up; tests install fakes.
struct Platform {
    std::unique_ptr<Displays> displays;
    std::unique_ptr<WindowList> windowList;
    std::unique_ptr<ActiveApp> activeApp;
    std::unique_ptr<HotKeys> hotKeys;
    std::unique_ptr<OverlayWindowing> overlayWindowing;
    std::unique_ptr<ScreenCapture> screenCapture;
    std::unique_ptr<TextRecognizer> textRecognizer;
    std::unique_ptr<FaceDetector> faceDetector;
    std::unique_ptr<Accessibility> accessibility;
    std::unique_ptr<Notifier> notifier;
    std::unique_ptr<CredentialStore> credentialStore;
    std::unique_ptr<StatusItem> statusItem;
    std::unique_ptr<AudioRecorder> audioRecorder;

    // Returns the same object on every call.
    static Platform& instance();
};
