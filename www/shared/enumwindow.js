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
