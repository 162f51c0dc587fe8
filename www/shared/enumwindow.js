// The enumeration link of the agent form: its URL stays in the link's href, so no value of
// the form ever sits in script text; a click opens it in the one window named Selection.
document.addEventListener("click", function (event) {
  var link = event.target.closest ? event.target.closest("a.enumlink") : null;
  if (!link) return;
  event.preventDefault();
  window.open(link.getAttribute("href"), "Selection", "resizable,width=550,height=400");
});
