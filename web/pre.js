// Runs first inside the engine's script. The page keeps the script's own text, so that the CSV
// worker can be started from it without any file or network.
Module['tovalixSource'] =
    typeof document !== 'undefined' && document.currentScript ? document.currentScript.textContent : null;
Module['onRuntimeInitialized'] = function () { tovalixStart(); };
