#pragma once
// The data folder on IndexedDB: the C side of BrowserStorage.js.
extern "C" {
// Mounts and loads the folder at path, then calls ready(1), or ready(0) when
// the browser refused IndexedDB (the folder then lives in memory only).
void ornaly_storage_mount(const char* path, void (*ready)(int persistent));
// 1 while a save is pending or on its way to IndexedDB.
int ornaly_storage_busy(void);
// Write-backs completed since the page loaded.
int ornaly_storage_syncs(void);
}
