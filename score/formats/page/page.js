// The page's own script: draws the embedded alphaTex score with alphaTab and
// plays it with a cursor. It needs no server and no network: alphaTab, its
// music font and the sound font come with the page or from the folder beside it.
(function () {
  "use strict";
  var statusLine = document.getElementById("status");
  function show(text) {
    statusLine.textContent = text;
  }
  var data = JSON.parse(document.getElementById("fretwright-score").textContent);
  var assets = window.fretwrightAssets;
  if (typeof window.fretwrightAlphaTab !== "function" || typeof window.alphaTab === "undefined" || !assets) {
    show("The page's renderer was not found" + (data.renderer ? " in " + data.renderer : "") + ".");
    return;
  }
  if (data.bars === 0) {
    show("No guitar part to show.");
    return;
  }
  var at = window.alphaTab;
  var play = document.getElementById("play");
  var stop = document.getElementById("stop");
  var speed = document.getElementById("speed");
  var loop = document.getElementById("loop");
  var part = document.getElementById("part");
  var position = document.getElementById("position");
  var scoreElement = document.getElementById("score");

  // The player's worker and audio worklet load alphaTab by URL; a page opened
  // from disk may load neither a file nor a blob there, but a data URL it may.
  var source = window.fretwrightAlphaTab.toString() + "\nfretwrightAlphaTab();\n";
  var scriptFile = "data:text/javascript;charset=utf-8," + encodeURIComponent(source).replace(/'/g, "%27");
  var fonts = new Map();
  fonts.set(at.FontFileFormat.Woff2, assets.musicFont);

  var api = new at.AlphaTabApi(scoreElement, {
    core: { useWorkers: false, scriptFile: scriptFile, smuflFontSources: fonts },
      player: {
      playerMode: at.PlayerMode.EnabledSynthesizer,
      enableCursor: true,
      enableAnimatedBeatCursor: true,
      enableUserInteraction: true
    }
  });
  window.fretwrightPage = { api: api };

  function renderedBars() {
    var lookup = api.boundsLookup;
    var bars = 0;
    if (lookup) {
      lookup.staffSystems.forEach(function (system) {
        bars += system.bars.length;
      });
    }
    return bars;
  }

  function clock(milliseconds) {
    var seconds = Math.max(0, Math.floor(milliseconds / 1000));
    var rest = seconds % 60;
    return Math.floor(seconds / 60) + ":" + (rest < 10 ? "0" : "") + rest;
  }

  api.error.on(function (error) {
    show("alphaTab: " + (error && error.message ? error.message : String(error)));
  });
  api.scoreLoaded.on(function (score) {
    if (!part || part.options.length > 1) return;
    score.tracks.forEach(function (track, index) {
      var option = document.createElement("option");
      option.value = String(index);
      option.textContent = track.name;
      part.appendChild(option);
    });
    part.disabled = score.tracks.length < 2;
  });
  api.renderFinished.on(function () {
    var bars = renderedBars();
    scoreElement.setAttribute("data-rendered-bars", String(bars));
    show(bars + (bars === 1 ? " bar" : " bars"));
  });
  api.playerReady.on(function () {
    play.disabled = false;
    stop.disabled = false;
  });
  api.playerStateChanged.on(function (event) {
    var playing = event.state === at.synth.PlayerState.Playing;
    play.textContent = playing ? "Pause" : "Play";
    play.setAttribute("aria-pressed", playing ? "true" : "false");
  });
  api.playerPositionChanged.on(function (event) {
    position.textContent = clock(event.currentTime) + " / " + clock(event.endTime);
  });

  play.addEventListener("click", function () {
    api.playPause();
  });
  stop.addEventListener("click", function () {
    api.stop();
  });
  speed.addEventListener("change", function () {
    api.playbackSpeed = Number(speed.value);
  });
  loop.addEventListener("change", function () {
    api.isLooping = loop.checked;
  });
  if (part) {
    part.addEventListener("change", function () {
      var tracks = api.score.tracks;
      api.renderTracks(part.value === "all" ? tracks : [tracks[Number(part.value)]]);
    });
  }

  // Every part with notation above its tab, whatever staves the alphaTex asks for.
  try {
    var importer = new at.importer.AlphaTexImporter();
    importer.initFromString(data.tex, api.settings);
    var score = importer.readScore();
    score.tracks.forEach(function (track) {
      track.staves.forEach(function (staff) {
        staff.showStandardNotation = true;
        staff.showTablature = true;
      });
    });
    api.renderScore(score, [-1]);
  } catch (error) {
    show("alphaTab: " + (error && error.message ? error.message : String(error)));
    return;
  }
  var binary = atob(assets.soundFont);
  var bytes = new Uint8Array(binary.length);
  for (var i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  api.loadSoundFont(bytes, false);
})();
