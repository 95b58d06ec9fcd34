package com.kv.oy;

/** A host class that offers nothing: every lookup of a host method fails. */
public final class FSAds {
    private FSAds() {}
}
