// Tonight's date and the Moon's age, worked out from a known new moon and the
// mean length of the Moon's cycle; good to about a day, which is all a
// naked-eye observer needs.
(function () {
  var SYNODIC_DAYS = 29.530588853;
  var KNOWN_NEW_MOON = Date.UTC(2000, 0, 6, 18, 14);
  var PHASES = [
    [1.0, "a new moon: a dark sky, the best night for faint stars"],
    [6.4, "a waxing crescent, low in the west after sunset"],
    [8.4, "the first quarter, half lit, due south at dusk"],
    [13.8, "a waxing gibbous moon, up most of the evening"],
    [15.8, "a full moon, up all night and bright enough to wash out faint stars"],
    [21.1, "a waning gibbous moon, rising late in the evening"],
    [23.1, "the last quarter, rising around midnight"],
    [28.5, "a waning crescent, seen before dawn"],
    [29.6, "a new moon: a dark sky, the best night for faint stars"]
  ];

  function moonAge(when) {
    var days = (when.getTime() - KNOWN_NEW_MOON) / 86400000;
    var age = days % SYNODIC_DAYS;
    return age < 0 ? age + SYNODIC_DAYS : age;
  }

  function phaseText(age) {
    for (var i = 0; i < PHASES.length; i++) {
      if (age < PHASES[i][0]) return PHASES[i][1];
    }
    return PHASES[PHASES.length - 1][1];
  }

  function showTonight() {
    var box = document.getElementById("tonight");
    if (!box) return;
    var now = new Date();
    var age = moonAge(now);
    box.textContent = "Tonight is " + now.toDateString() + ". The Moon is " +
      Math.round(age) + " days old: " + phaseText(age) + ".";
  }

  function wireNotes() {
    var buttons = document.querySelectorAll("button[data-note]");
    for (var i = 0; i < buttons.length; i++) {
      buttons[i].addEventListener("click", function () {
        var note = document.getElementById(this.getAttribute("data-note"));
        note.hidden = !note.hidden;
        this.textContent = note.hidden ? "Show the tip" : "Hide the tip";
      });
    }
  }

  document.addEventListener("DOMContentLoaded", function () {
    showTonight();
    wireNotes();
  });
})();
