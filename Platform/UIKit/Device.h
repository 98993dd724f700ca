#pragma once
// The device the application runs on: its operating system, the identifier this installation
// gives the application's vendor, and whether device-orientation changes are being reported.
//
// The vendor identifier is random (a version 4 UUID in upper case, "8-4-4-4-12" hexadecimal
// digits), made on first use and kept in the file "VendorIdentifier" of the application's Library
// folder, so it stays the same across runs of this installation and says nothing about the
// hardware. Without a Library folder it lasts for the process only.

#include <string>

class Device
{
public:
    static Device& Current();

    // The kernel's name and release ("Linux", "6.1.0-18-amd64"); empty when unknown.
    std::string GetSystemName() const;
    std::string GetSystemVersion() const;

    // The per-installation identifier; empty only when no random source is available.
    std::string GetIdentifierForVendor();

    void BeginGeneratingDeviceOrientationNotifications() { m_GeneratingOrientationNotifications = true; }
    void EndGeneratingDeviceOrientationNotifications() { m_GeneratingOrientationNotifications = false; }
    bool IsGeneratingDeviceOrientationNotifications() const { return m_GeneratingOrientationNotifications; }

    // How the device is held (1 to 4 as interface orientations; 1, upright, until told). This
    // machine has no sensor: tests and tools turn it. A new orientation, while orientation
    // notifications are generated, lets the interface follow at the main run loop's next turn
    // (ViewController::AttemptRotationToDeviceOrientation).
    int GetOrientation() const { return m_Orientation; }
    void SetOrientation(int orientation);

private:
    Device() = default;

    std::string m_IdentifierForVendor;
    int m_Orientation = 1;
    bool m_GeneratingOrientationNotifications = false;
};

// The identifier kept in the file at path: the stored one when the file holds a valid identifier,
// else a new one written there (the first writer wins when processes race). An empty path keeps
// nothing. Empty when no random source is available. The temporaries ("<path>.XXXXXX") that
// writers killed on the way left beside the file are removed first.
std::string LoadOrCreateVendorIdentifier(const std::string& path);
