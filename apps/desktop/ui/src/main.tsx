import { createRoot } from "react-dom/client";
import "./styles.css";
import { App } from "./shell/App";

document.addEventListener("contextmenu", (e) => e.preventDefault());
createRoot(document.getElementById("root")!).render(<App />);
