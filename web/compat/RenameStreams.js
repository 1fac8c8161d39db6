// emscripten's fstat finds a descriptor's file by the path it was opened
// under: a rename moves the paths of the open descriptors along with it.
(function () {
    const rename = FS.rename;
    FS.rename = function (oldPath, newPath) {
        const from = PATH_FS.resolve(oldPath);
        const to = PATH_FS.resolve(newPath);
        rename.call(FS, oldPath, newPath);
        for (const stream of FS.streams)
            if (stream && (stream.path === from || stream.path.startsWith(from + '/')))
                stream.path = to + stream.path.slice(from.length);
    };
})();
