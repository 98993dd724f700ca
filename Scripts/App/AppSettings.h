#pragma once
// The application's settings: the addresses of its web services and the names of its data files.
// They come from a settings file the user can edit ("key = value" lines, "#" starts a comment) and
// from the command line, which wins:
//   player -appSettings /path/to/app.conf -appSetting placeListUrl=https://example.test/places
// The defaults the data folder ships ("Raw/map-app.conf": the offline map's file, no service
// addresses) are read first, then the user's file, $XDG_CONFIG_HOME/orvex/map-app.conf (else
// ~/.config/orvex/map-app.conf), then -appSettings <file>, then each -appSetting key=value.
//
// Service addresses must be https (libcurl verifies the peer and the host name); plain http is
// accepted only for the loopback host, and only once a test allowed it or the settings say
// "allowLoopbackHttp = true" (services run on the same machine).
//
//   std::string url = AppSettings::Get(AppSettings::kPlaceListUrl);
//   if (!AppSettings::IsAllowedServiceUrl(url)) ...

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace OrvexApp
{
namespace AppSettings
{
// Setting keys.
inline constexpr const char kPlaceListUrl[] = "placeListUrl";
// The largest place-list reply read, in bytes, and the most places shown from it (from 0 to
// kMaxPlaceListPlaces).
inline constexpr const char kPlaceListMaxBytes[] = "placeListMaxBytes";
inline constexpr const char kPlaceListMaxPlaces[] = "placeListMaxPlaces";
inline constexpr double kMaxPlaceListPlaces = 10000000.0;
inline constexpr const char kPlaceListTimeout[] = "placeListTimeoutSeconds";
// Where a text is posted with the stored map position, and where the first-run text is sent for
// the remote text.
inline constexpr const char kSubmissionUrl[] = "submissionUrl";
inline constexpr const char kRemoteTextUrl[] = "remoteTextUrl";
inline constexpr const char kIpLocatorUrl[] = "ipLocatorUrl";
// How long the IP locator is waited for (the place list: placeListTimeoutSeconds), in seconds, from
// 0 to kMaxTimeoutSeconds.
inline constexpr const char kIpLocatorTimeout[] = "ipLocatorTimeoutSeconds";
inline constexpr double kMaxTimeoutSeconds = 3600.0;
// Where the map starts without a position of the device's or the IP locator's: a latitude (-90 to
// 90) and a longitude (-180 to 180) in degrees and a zoom level (0 to 20). Unset: the built-in
// default position; out of range: that too, with a warning.
inline constexpr const char kStartLatitude[] = "startLatitude";
inline constexpr const char kStartLongitude[] = "startLongitude";
inline constexpr const char kStartZoom[] = "startZoom";
// The z/x/y tile server's address, to which the tile path "{zoom}/{column}/{row}.png" is joined.
inline constexpr const char kTileServerUrl[] = "tileServerUrl";
inline constexpr const char kWmsUrl[] = "wmsUrl";
inline constexpr const char kWmsLayers[] = "wmsLayers";
// The imagery service's key; when unset, the key the deployment configures for the layer.
inline constexpr const char kQuadKeyServiceKey[] = "quadKeyServiceKey";
inline constexpr const char kMBTilesFolder[] = "mbtilesFolder";
inline constexpr const char kMBTilesFile[] = "mbtilesFile";
// The banner's ad placement and the two devices the ad service treats as test devices.
inline constexpr const char kAdPlacementId[] = "adPlacementId";
inline constexpr const char kAdTestDevice1[] = "adTestDevice1";
inline constexpr const char kAdTestDevice2[] = "adTestDevice2";
// The promotions: "promotion<n>Link" (the address the popup's link button opens) and
// "promotion<n>Image" (the picture's sprite resource path) for n = 1, 2, 3.
inline constexpr const char kPromotionLinkFormat[] = "promotion%dLink";
inline constexpr const char kPromotionImageFormat[] = "promotion%dImage";
// The name of the scene object the popup looks up when it starts.
inline constexpr const char kPromotionSceneObject[] = "promotionSceneObject";
// "true": plain http to the loopback host is accepted (local services, tests of the whole player).
inline constexpr const char kAllowLoopbackHttp[] = "allowLoopbackHttp";
// A whole number: the application's random draws (the demo marker's place, the markers' icons)
// start from it, so two runs with the same seed show the same map. Unset: a new start each run.
inline constexpr const char kRandomSeed[] = "randomSeed";
// A component of the application's that the start-up adds to the main camera's object when it
// lacks one, for example ScreenRippleEffect (ripples over the map). Unset: none.
inline constexpr const char kCameraComponent[] = "cameraComponent";

// The value of the key, or an empty text. Loads the default file and the command line on first use.
std::string Get(std::string_view key);
// The value read as a number (locale-independent), or the fallback when absent or not a number.
double GetNumber(std::string_view key, double fallback);
// The value read as a number from `low` to `high`, or nothing when it is unset. A value that is set
// but is no number or out of range gives nothing too, and is warned of once:
//   "The setting startZoom = 40 is not a number from 0 to 20; the default is used."
std::optional<double> GetNumberInRange(std::string_view key, double low, double high);
void Set(std::string_view key, std::string_view value);
// The largest settings file read: a larger one is refused whole, with a warning.
inline constexpr std::size_t kMaxFileBytes = 1024 * 1024;
// Reads "key = value" lines over the current values; false when the file cannot be read, is a
// folder or is over kMaxFileBytes long. Lines without "=" are ignored. A named pipe is read to its
// end without waiting for a writer. A file given with -appSettings that cannot be opened is logged.
bool LoadFile(const std::string& path);
// Reads the text of a settings file over the current values.
void LoadText(std::string_view text);
// Forgets every value; the next Get reads the default file and the command line again.
void Reset();
// Marks the settings as loaded without reading the default file or the command line (tests).
void MarkLoaded();
// The data folder's defaults (empty when the data folder is unknown) and the user's file.
std::string ShippedFilePath();
std::string DefaultFilePath();

// https, or http to 127.0.0.1, ::1 or localhost when loopback http is allowed.
bool IsAllowedServiceUrl(std::string_view url);
// Tests serve the application's replies from loopback http servers.
void SetLoopbackHttpAllowed(bool allowed);
} // namespace AppSettings
} // namespace OrvexApp
