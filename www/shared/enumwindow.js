// The enumeration links of the agent form (the builder's and those in a kind's own help text):
// their URL stays in an attribute, so no value of the form ever sits in script text; a click
// opens it in the one window named Selection.
document.addEventListener("click", function (event) {
  var link = event.target.closest ? event.target.closest("a.enumlink, a[data-enumerate]") : null;
  if (!link) return;
  event.preventDefault();
  var url = link.getAttribute("data-enumerate") || link.getAttribute("href");
  window.open(url, "Selection", "resizable,width=550,height=400");
});

// The window itself: its last step writes the choice into the agent form that opened it.
// Field and selector reach the page escaped for a script string ("\xNN", "\u2028"); they
// are decoded here and only ever used as names, never as markup or code.
(function () {
  function unescapeScript(text) {
    return (text || "").replace(/\\x([0-9A-Fa-f]{2})|\\u([0-9A-Fa-f]{4})/g, function (all, x, u) {
      return String.fromCharCode(parseInt(x || u, 16));
    });
  }
  function closeWindow() {
    window.close();
  }
  function targetForm(choice) {
    var opener = window.opener;
    if (!opener || opener.closed) return null;
    return opener.document.forms[choice.getAttribute("data-form")] || null;
  }
  function put(form, name, value) {
    var field = form && name ? form.elements[name] : null;
    if (field) field.value = value;
    return !!field;
  }
  function chosenValues(list) {
    var values = [];
    for (var i = 0; i < list.options.length; i++) {
      if (list.options[i].selected) values.push(list.options[i].value);
    }
    return values;
  }
  function init() {
    var closers = document.querySelectorAll("[data-enum-close]");
    for (var i = 0; i < closers.length; i++) closers[i].addEventListener("click", closeWindow);
    var choice = document.getElementById("enum-choice");
    var list = document.getElementById("lstSelection");
    if (!choice || !list) return;
    if (list.options.length > 0 && list.selectedIndex < 0) list.selectedIndex = 0;
    list.addEventListener("dblclick", function () {
      if (choice.requestSubmit) choice.requestSubmit(); else choice.submit();
    });
    choice.addEventListener("submit", function (event) {
      if (choice.getAttribute("data-laststep") !== "1") return;
      event.preventDefault();
      var form = targetForm(choice);
      var value = chosenValues(list).join(",");
      var done;
      if (choice.hasAttribute("data-field1")) {
        done = put(form, choice.getAttribute("data-field1"), choice.getAttribute("data-value1"));
        put(form, choice.getAttribute("data-field2"), choice.getAttribute("data-value2"));
        put(form, choice.getAttribute("data-field3"), value);
      } else {
        done = put(form, unescapeScript(choice.getAttribute("data-field")), value);
      }
      if (done) {
        closeWindow();
      } else {
        var note = document.createElement("div");
        note.className = "notice error";
        note.setAttribute("role", "alert");
        note.textContent = "The agent form that opened this window is gone; the choice is " + value;
        choice.insertBefore(note, choice.firstChild);
      }
    });
  }
  if (document.readyState === "loading") {
    document.addEventListener("DOMContentLoaded", init);
  } else {
    init();
  }
})();
