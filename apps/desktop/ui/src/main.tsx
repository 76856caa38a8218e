import { createRoot } from "react-dom/client";
import "./ui/tokens.css";
import "./styles.css";
import { App } from "./shell/App";

document.addEventListener("contextmenu", (e) => e.preventDefault());
createRoot(document.getElementById("root")!).render(<App />);
