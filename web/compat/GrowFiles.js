// A file in memory grows by doubling (emscripten grows one past 1 MiB by an
// eighth at a time, copying it whole each time: quadratic in its size).
(function () {
    MEMFS.expandFileStorage = function (node, newCapacity) {
        const previous = node.contents ? node.contents.length : 0;
        if (previous >= newCapacity)
            return;
        newCapacity = Math.max(newCapacity, previous * 2, 256);
        const old = node.contents;
        node.contents = new Uint8Array(newCapacity);
        if (node.usedBytes > 0)
            node.contents.set(old.subarray(0, node.usedBytes), 0);
    };
})();
