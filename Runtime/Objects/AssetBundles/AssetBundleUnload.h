#pragma once
// Unloading a loaded bundle: it leaves the registry, its serialized files are unloaded (their
// loaded objects destroyed first when asked), its archive is unmounted and released, its cache
// entry unlocked (or its memory folder deleted), and the bundle object is destroyed.

class AssetBundle;

void UnloadAssetBundle(AssetBundle* bundle, bool unloadAllLoadedObjects);
